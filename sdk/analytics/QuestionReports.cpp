#include "sdk/analytics/QuestionReports.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "sdk/analytics/Analytics.h"

namespace sdk::analytics {

using nlohmann::json;

QuestionReports::QuestionReports(engine::Log& log, http::Endpoint endpoint, std::filesystem::path dataDir,
                                 DiskQueue::Options options)
    : queue_(log, std::move(endpoint), dataDir,
             DiskQueue::InstallationId(log, dataDir, Analytics::kInstallationFileName),
             {kQueueFileName, "/questions/reports", "reports", "set_key", "question reports", kMaxQueued},
             options) {}

void QuestionReports::Report(const QuestionReport& report) {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // The report's own id lets the server store it once, however often a lost answer makes it come again.
    queue_.Push(json{{"report_id", DiskQueue::RandomId()},
                     {"set_key", report.setKey},
                     {"row_id", report.rowId},
                     {"reason", report.reason},
                     {"note", report.note},
                     {"time_ms", now}}
                    // A note cut short inside a character is sent with the stray bytes replaced.
                    .dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace sdk::analytics
