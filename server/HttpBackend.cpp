/*
 * Builds the HTTP services over one store and hangs their routes, along with a health check, on a
 * single listener.
 */
#include "server/HttpBackend.h"

namespace server {

// Members are built in declaration order, whatever the order written here: social_ must come
// before backend_ and database_, which are handed a reference to it.
HttpBackend::HttpBackend(Storage& storage, Secrets& secrets, Options options)
    : http_(options.http),
      social_(storage, secrets, options.social),
      backend_(storage, secrets, social_, options.backend),
      database_(storage, social_, options.database),
      analytics_(storage, options.analytics),
      reports_(storage, options.reports) {
    // For whoever waits for the server to come up (the play script, test fixtures).
    http_.Get("/health",
              [](const HttpRequest&, HttpResponse& response) {
                  HttpService::Reply(response, {{"status", "ok"}});
              },
              {.work = HttpService::Work::Reactor});
    social_.RegisterRoutes(http_);
    backend_.RegisterRoutes(http_);
    database_.RegisterRoutes(http_);
    analytics_.RegisterRoutes(http_);
    reports_.RegisterRoutes(http_);
}

}  // namespace server
