/*
 * Takes players' question reports over HTTP, stores them, and reads them back grouped by question.
 * A posted batch is checked field by field into Report values before Store is called, so one bad
 * report refuses the whole batch before its quota is taken. Store then takes the quota and inserts
 * the rows on one connection, inside one transaction. List works apart from the routes and
 * limiters: it needs only the storage, and builds its groups from the order in which the query
 * returns rows.
 */
#include "server/QuestionReportService.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

#include "server/AnalyticsService.h"
#include "server/BatchQuota.h"
#include "server/Clock.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/RequestBody.h"

namespace server {

using nlohmann::json;

namespace {

constexpr std::chrono::seconds kDay{24 * 3600};

// A set is named by its file: lower-case letters and digits in runs joined by '-'.
bool ValidSetKey(const std::string& key) {
    return std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool AllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool AllHex(const std::string& text) {
    // The unsigned char parameter matters: isxdigit is undefined for the negative values a plain
    // char may hold. Both letter cases pass.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

QuestionReportService::Report ReadReport(const json& item) {
    if (!item.is_object()) {
        throw HttpError::BadField("reports", "must be a list of objects");
    }
    QuestionReportService::Report report;
    report.reportId = RequestBody::String(item, "report_id", 64);
    if (report.reportId.size() < 16 || !AllHex(report.reportId)) {
        throw HttpError::BadField("report_id", "must be 16 to 64 hex digits");
    }
    report.setKey = RequestBody::String(item, "set_key", QuestionReportService::kMaxSetKeyBytes);
    if (!ValidSetKey(report.setKey)) {
        throw HttpError::BadField("set_key", "must be lower-case letters, digits and '-'");
    }
    report.rowId = RequestBody::String(item, "row_id", QuestionReportService::kMaxRowIdBytes);
    if (!AllDigits(report.rowId)) {
        throw HttpError::BadField("row_id", "must be digits");
    }
    report.reason = RequestBody::String(item, "reason", 32);
    const auto& reasons = QuestionReportService::kReasons;
    // The array holds C strings, but each is compared with a std::string, so this matches the text
    // and not the pointer. The error below spells the reasons out by hand and must change along
    // with kReasons.
    if (std::find(std::begin(reasons), std::end(reasons), report.reason) == std::end(reasons)) {
        throw HttpError::BadField("reason",
                                  "must be one of wrong_answer, several_right, unclear, out_of_date, typo");
    }
    report.note = RequestBody::OptionalString(item, "note", QuestionReportService::kMaxNoteBytes, "");
    if (!RequestBody::TypedNameAllowed(report.note)) {
        throw HttpError::BadField("note",
                                  "must not hold control, bidirectional or invisible format characters");
    }
    // This is the time the sender claims, held only to be non-negative; Store records the server's
    // own time beside it.
    report.timeMs = RequestBody::Integer(item, "time_ms", 0, std::numeric_limits<std::int64_t>::max());
    return report;
}

}  // namespace

QuestionReportService::QuestionReportService(Storage& storage, Options options)
    : storage_(storage),
      batches_("reports-batches-address", options.batchesPerAddressPerMinute, std::chrono::seconds(60)),
      installationReports_("reports-installation", options.reportsPerInstallationPerDay, kDay),
      addressReports_("reports-address", options.reportsPerAddressPerDay, kDay) {}

int QuestionReportService::Store(const std::string& installationId, const std::string& address,
                                 const std::vector<Report>& reports) {
    auto db = storage_.Acquire();
    // Begun before the quota is taken, so that what is written through this connection for the
    // quota and the reports commits together.
    Database::Transaction transaction(*db);
    // The quota is asked for the batch's full size, before duplicates are known: sending 50 stored
    // reports again asks for 50 more.
    BatchQuota{batches_, installationReports_, addressReports_}.Take(
        *db, installationId, address, static_cast<std::int64_t>(reports.size()), "question reports");
    // The conflict key includes the installation, so two installations may use the same report id.
    // On a repeat the first row stays as it was, even if the new report differs.
    auto insert = db->Prepare(
        "INSERT INTO question_reports (installation_id, report_id, set_key, row_id, reason, note, "
        "report_time, "
        "received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (installation_id, report_id) DO NOTHING");
    const std::int64_t now = UnixMillis();
    for (const auto& r : reports) {
        insert->Bind(1, installationId)
            .Bind(2, r.reportId)
            .Bind(3, r.setKey)
            .Bind(4, r.rowId)
            .Bind(5, r.reason);
        insert->Bind(6, r.note).Bind(7, r.timeMs).Bind(8, now).Run();
        // Readies the one prepared statement for the next report's values.
        insert->Reset();
    }
    transaction.Commit();
    // Counts what was sent, not what was inserted: 3 reports of which 2 were already stored still
    // give 3, so a client that retries gets the same answer.
    return static_cast<int>(reports.size());
}

std::vector<QuestionReportService::Question> QuestionReportService::List(Storage& storage) {
    auto db = storage.Acquire();
    // The window count puts a question's total on each of its rows without merging them. Ordering
    // by set and row after the total keeps questions with equal totals apart: with 3, 2 and 2
    // reports the rows come as A A A B B C C.
    auto list = db->Prepare(
        "SELECT set_key, row_id, reason, note, report_time, COUNT(*) OVER (PARTITION BY set_key, row_id) AS "
        "n "
        "FROM question_reports ORDER BY n DESC, set_key, row_id, id");
    std::vector<Question> questions;
    while (list->Step()) {
        // Comparing with the last group alone is enough because a question's rows are adjacent;
        // another ORDER BY could split one question into several groups.
        if (questions.empty() || questions.back().setKey != list->Text(0) ||
            questions.back().rowId != list->Text(1)) {
            questions.push_back({list->Text(0), list->Text(1), {}});
        }
        // The report id is not selected, so it stays empty here; the total serves only the
        // ordering.
        questions.back().reports.push_back(
            {"", list->Text(0), list->Text(1), list->Text(2), list->Text(3), list->Int(4)});
    }
    return questions;
}

void QuestionReportService::RegisterRoutes(HttpService& http) {
    // The handler captures this, so the service must outlive any call to the route.
    http.Post("/questions/reports", [this](const HttpRequest& request, HttpResponse& response) {
        json body = RequestBody::Object(request);
        std::string installation = RequestBody::String(body, "installation_id", 64);
        if (!AnalyticsService::ValidInstallationId(installation)) {
            throw HttpError::BadField("installation_id", "must be 8 to 64 letters, digits and '-'");
        }
        std::vector<Report> reports;
        for (const auto& item : RequestBody::Array(body, "reports", kMaxReportsPerBatch)) {
            reports.push_back(ReadReport(item));
        }
        HttpService::Reply(response, {{"accepted", Store(installation, request.remoteAddress, reports)}});
    });
}

}  // namespace server
