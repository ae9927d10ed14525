#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/Limiter.h"
#include "server/Storage.h"

namespace server {

class HttpService;

// Players' reports of questions that look wrong, each naming a question by its set and row, a reason and
// maybe a short note. Like analytics nobody logs in to send them, so what one installation and one address
// may store is bounded per day; the operator reads them grouped by question (`tallyra-server reports`).
class QuestionReportService {
public:
    struct Options {
        int batchesPerAddressPerMinute = 60;
        int reportsPerInstallationPerDay = 50;
        int reportsPerAddressPerDay = 1'000;
    };

    struct Report {
        std::string reportId;
        std::string setKey;
        std::string rowId;
        std::string reason;
        std::string note;
        std::int64_t timeMs = 0;
    };

    // One question's reports, most reported first.
    struct Question {
        std::string setKey;
        std::string rowId;
        std::vector<Report> reports;
    };

    static constexpr std::size_t kMaxReportsPerBatch = 50;
    static constexpr std::size_t kMaxSetKeyBytes = 96;
    static constexpr std::size_t kMaxRowIdBytes = 16;
    // The game takes 140 characters; four bytes a character at most.
    static constexpr std::size_t kMaxNoteBytes = 560;
    static constexpr const char* kReasons[] = {"wrong_answer", "several_right", "unclear", "out_of_date",
                                               "typo"};

    QuestionReportService(Storage& storage, Options options);

    void RegisterRoutes(HttpService& http);

    // Stores a batch in one transaction, within the installation's and the address's quotas (429
    // otherwise); a report whose id this installation already sent is stored once. Returns how many
    // the batch held.
    int Store(const std::string& installationId, const std::string& address,
              const std::vector<Report>& reports);

    // Every stored report, grouped by question, the most reported question first.
    static std::vector<Question> List(Storage& storage);

private:
    Storage& storage_;
    Limiter batches_;
    Limiter installationReports_;
    Limiter addressReports_;
};

}  // namespace server
