// Question reports on the server: what a batch may hold, the quotas, storing each report once, and the
// operator's listing by question.
#include <gtest/gtest.h>

#include <string>

#include "server/Api.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

constexpr const char* kInstallation = "0f3c9a1e-77aa-4b1e";

json Report(const std::string& id, const std::string& set, const std::string& row, const std::string& reason,
            const std::string& note = "") {
    return {{"report_id", id},  {"set_key", set}, {"row_id", row},
            {"reason", reason}, {"note", note},   {"time_ms", 1000}};
}

json Batch(json reports, const std::string& installation = kInstallation) {
    return {{"installation_id", installation}, {"reports", std::move(reports)}};
}

std::string Id(int n) {
    std::string id = std::to_string(n);
    return std::string(32 - id.size(), '0') + id;
}

TEST(QuestionReportServiceTest, ReportsAreListedByQuestionMostReportedFirstAndEachStoredOnce) {
    ServerProcess server;
    Api api(server);
    const json first = Batch({Report(Id(1), "geeology", "12", "wrong_answer", "The answer is basalt"),
                              Report(Id(2), "physics", "3", "typo")});
    ASSERT_EQ(api.Post("/questions/reports", first).status, 200);
    // The same batch again, as after an answer lost on the way: nothing more is stored.
    Answer again = api.Post("/questions/reports", first);
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json["accepted"], 2);
    ASSERT_EQ(
        api.Post("/questions/reports",
                 Batch({Report(Id(3), "physics", "3", "unclear", "Wörds ünclear")}, "another-installation-1"))
            .status,
        200);

    int status = -1;
    const std::string listed = server.CommandOutput({"reports"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listed,
              "physics row 3: 2 reports\n"
              "  typo\n"
              "  unclear: Wörds ünclear\n"
              "geeology row 12: 1 report\n"
              "  wrong_answer: The answer is basalt\n");
}

TEST(QuestionReportServiceTest, AnEmptyStoreListsNoReports) {
    ServerProcess server;
    server.Stop();
    EXPECT_EQ(server.CommandOutput({"reports"}), "no question reports\n");
}

struct BadReport {
    const char* what;
    json batch;
};

// Each refused batch stores nothing.
TEST(QuestionReportServiceTest, RefusesMalformedReports) {
    const json good = Report(Id(9), "geeology", "12", "typo");
    auto with = [&](const char* field, json value) {
        json report = good;
        report[field] = std::move(value);
        return Batch({report});
    };
    const BadReport cases[] = {
        {"no installation", {{"reports", json::array({good})}}},
        {"a short installation id", Batch({good}, "abc")},
        {"no reports", {{"installation_id", kInstallation}}},
        {"51 reports", Batch(json(std::vector<json>(51, good)))},
        {"a report that is no object", Batch({"typo"})},
        {"no report id",
         Batch({json{{"set_key", "geeology"}, {"row_id", "1"}, {"reason", "typo"}, {"time_ms", 1}}})},
        {"a report id of other letters", with("report_id", "zzzzzzzzzzzzzzzzzzzz")},
        {"an empty set", with("set_key", "")},
        {"a set with capitals", with("set_key", "Geeology")},
        {"a set with a quote", with("set_key", "geeology'--")},
        {"a long set", with("set_key", std::string(97, 'a'))},
        {"a row of letters", with("row_id", "12a")},
        {"an unknown reason", with("reason", "boring")},
        {"a note with a line break", with("note", "two\nlines")},
        {"a note with a control character", with("note", std::string("bell\x07"))},
        {"a note with a right-to-left override", with("note", "abc\u202Edef")},
        {"a note over 560 bytes", with("note", std::string(561, 'n'))},
        {"a time that is no number", with("time_ms", "soon")},
    };
    ServerProcess server;
    Api api(server);
    for (const auto& c : cases) {
        Answer answer = api.Post("/questions/reports", c.batch);
        EXPECT_EQ(answer.status, 400) << c.what << ": " << answer.body;
    }
    // Bytes that are not UTF-8 are no JSON text.
    Answer raw = api.Send(
        "POST", "/questions/reports",
        R"({"installation_id": "0f3c9a1e-77aa-4b1e", "reports": [{"report_id": ")" + Id(8) +
            R"(", "set_key": "geeology", "row_id": "1", "reason": "typo", "note": "\xff\xfe", "time_ms": 1}]})");
    EXPECT_EQ(raw.status, 400) << raw.body;
    server.Stop();
    EXPECT_EQ(server.CommandOutput({"reports"}), "no question reports\n");
}

TEST(QuestionReportServiceTest, AnInstallationSendsABoundedNumberOfReportsADay) {
    ServerProcess server({"--reports-per-installation", "3"});
    Api api(server);
    ASSERT_EQ(api.Post("/questions/reports",
                       Batch({Report(Id(1), "physics", "1", "typo"), Report(Id(2), "physics", "2", "typo")}))
                  .status,
              200);
    Answer over =
        api.Post("/questions/reports",
                 Batch({Report(Id(3), "physics", "3", "typo"), Report(Id(4), "physics", "4", "typo")}));
    EXPECT_EQ(over.status, 429) << over.body;
    EXPECT_FALSE(over.headers.find("Retry-After") == over.headers.end());
    // Another installation has its own quota.
    EXPECT_EQ(api.Post("/questions/reports",
                       Batch({Report(Id(5), "physics", "5", "typo")}, "another-installation-1"))
                  .status,
              200);
}

}  // namespace
}  // namespace tallyra::test
