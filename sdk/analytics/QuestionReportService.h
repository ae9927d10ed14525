#pragma once

#include <string>

namespace sdk::analytics {

// A player's report of a question that looks wrong, named by its set's key and its row id within the set.
struct QuestionReport {
    std::string setKey;
    std::string rowId;
    std::string reason;  // one of a few codes ("wrong_answer", "typo", ...)
    std::string note;    // the player's own words, maybe empty
};

// Question reports as the game sends them: reporting returns at once, and delivery is the
// implementation's business (QuestionReports keeps them on disk until the server has them).
class QuestionReportService {
public:
    virtual ~QuestionReportService() = default;
    virtual void Report(const QuestionReport& report) = 0;
};

}  // namespace sdk::analytics
