#pragma once

#include <filesystem>

#include "engine/Log.h"
#include "sdk/analytics/DiskQueue.h"
#include "sdk/analytics/QuestionReportService.h"
#include "sdk/http/Endpoint.h"

namespace sdk::analytics {

// Question reports on tallyra-server: queued on disk ("question-reports.jsonl" in the data folder) and
// posted to /questions/reports in batches by the same installation that sends analytics, so they survive
// a restart and a server that cannot be reached (see DiskQueue).
class QuestionReports : public QuestionReportService {
public:
    static constexpr const char* kQueueFileName = "question-reports.jsonl";
    static constexpr std::size_t kMaxQueued = 1000;

    QuestionReports(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir,
                    DiskQueue::Options options = {});

    void Report(const QuestionReport& report) override;
    void Flush() { queue_.Flush(); }
    std::size_t QueuedCount() const { return queue_.QueuedCount(); }

private:
    DiskQueue queue_;
};

}  // namespace sdk::analytics
