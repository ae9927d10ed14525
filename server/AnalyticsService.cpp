/*
 * Accepts batches of analytics events over HTTP and lists them back by installation. A posted
 * batch is checked in full in the route, then passed to Store, which charges the quotas and
 * inserts the rows in one transaction. The three quota members are shared by all requests, while
 * each request acquires its own database handle from the storage.
 */
#include "server/AnalyticsService.h"

#include <nlohmann/json.hpp>

#include "server/BatchQuota.h"
#include "server/Clock.h"
#include "server/HttpError.h"
#include "server/HttpService.h"
#include "server/RequestBody.h"

namespace server {

using nlohmann::json;

namespace {

constexpr std::chrono::seconds kDay{24 * 3600};

}  // namespace

// The first limit counts batches in a 60-second window; the other two count single events over a
// day, so a batch of 30 weighs 30 there.
AnalyticsService::AnalyticsService(Storage& storage, Options options)
    : storage_(storage),
      batches_("analytics-batches-address", options.batchesPerAddressPerMinute, std::chrono::seconds(60)),
      installationEvents_("analytics-events-installation", options.eventsPerInstallationPerDay, kDay),
      addressEvents_("analytics-events-address", options.eventsPerAddressPerDay, kDay) {}

// "ab-12345" has 8 characters and passes; "ab_12345" fails on the underscore. Reading each
// character as unsigned matters because isalnum is undefined for negative values.
bool AnalyticsService::ValidInstallationId(const std::string& id) {
    if (id.size() < 8 || id.size() > 64) {
        return false;
    }
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '-') {
            return false;
        }
    }
    return true;
}

int AnalyticsService::Store(const std::string& installationId, const std::string& address,
                            const std::vector<Event>& events) {
    auto db = storage_.Acquire();
    Database::Transaction transaction(*db);
    // Charged inside the transaction and before any row is written, so the charge and the rows are
    // committed together by the one Commit below.
    BatchQuota{batches_, installationEvents_, addressEvents_}.Take(
        *db, installationId, address, static_cast<std::int64_t>(events.size()), "events");
    auto insert = db->Prepare(
        "INSERT INTO analytics_events (installation_id, name, content_type, item_id, event_time, "
        "received_at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // Taken once, so all rows of a batch share one arrival time. It is the server's clock, whereas
    // timeMs is what the client reported.
    const std::int64_t now = UnixMillis();
    for (const auto& e : events) {
        insert->Bind(1, installationId)
            .Bind(2, e.name)
            .Bind(3, e.contentType)
            .Bind(4, e.itemId)
            .Bind(5, e.timeMs)
            .Bind(6, now)
            .Run();
        // The statement is prepared once and must be reset before it can be bound and run for the
        // next event.
        insert->Reset();
    }
    transaction.Commit();
    return static_cast<int>(events.size());
}

void AnalyticsService::RegisterRoutes(HttpService& http) {
    http.Post("/analytics/events", [this](const HttpRequest& request, HttpResponse& response) {
        json body = RequestBody::Object(request);
        std::string installation = RequestBody::String(body, "installation_id", 64);
        if (!ValidInstallationId(installation)) {
            throw HttpError::BadField("installation_id", "must be 8 to 64 letters, digits and '-'");
        }
        const json& list = RequestBody::Array(body, "events", kMaxEventsPerBatch);
        std::vector<Event> events;
        // Every item is checked before Store is called, so one bad event refuses the whole batch
        // and uses up none of its quota.
        for (const auto& item : list) {
            if (!item.is_object()) {
                throw HttpError::BadField("events", "must be a list of objects");
            }
            Event e{RequestBody::String(item, "name", 64),
                    RequestBody::String(item, "content_type", kMaxTextBytes),
                    RequestBody::String(item, "item_id", kMaxTextBytes),
                    RequestBody::Integer(item, "time_ms", 0, std::numeric_limits<std::int64_t>::max())};
            if (e.name != kSelectContent) {
                throw HttpError::BadField("name", "must be \"select_content\"");
            }
            events.push_back(std::move(e));
        }
        HttpService::Reply(response, {{"accepted", Store(installation, request.remoteAddress, events)}});
    });

    // An installation's stored events, oldest first, for whoever holds its (random) id.
    http.Get("/analytics/events",
             [this](const HttpRequest& request, HttpResponse& response) {
                 std::string installation = request.Param("installation_id");
                 if (!ValidInstallationId(installation)) {
                     throw HttpError::BadField("installation_id", "must be 8 to 64 letters, digits and '-'");
                 }
                 auto db = storage_.Acquire();
                 // The limit keeps the oldest rows: of 1200 stored events, the first 1000 are
                 // returned.
                 auto list = db->Prepare(
                     "SELECT name, content_type, item_id, event_time FROM analytics_events WHERE "
                     "installation_id = ? "
                     "ORDER BY id LIMIT 1000");
                 list->Bind(1, installation);
                 json events = json::array();
                 // Columns are counted from 0 in the order of the SELECT, while Bind counts its
                 // parameters from 1. A change to the column list must be matched here.
                 while (list->Step()) {
                     events.push_back({{"name", list->Text(0)},
                                       {"content_type", list->Text(1)},
                                       {"item_id", list->Text(2)},
                                       {"time_ms", list->Int(3)}});
                 }
                 HttpService::Reply(response, {{"events", events}});
             },
             {.work = HttpService::Work::Reactor});
}

}  // namespace server
