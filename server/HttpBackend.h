#pragma once

#include <algorithm>
#include <memory>

#include "server/AnalyticsService.h"
#include "server/BackendService.h"
#include "server/HostedDatabaseService.h"
#include "server/HttpService.h"
#include "server/SocialService.h"
#include "server/TlsFiles.h"

namespace server {

// The HTTP side of tallyra-server: the social network, game backend, hosted database and analytics
// services behind one HTTP listener, on the shared store.
class HttpBackend : public Service {
public:
    struct Options {
        // Each keep-alive connection holds a thread while it is open, so this is the number of clients
        // served at once; the store's connection pool stays small (SQLite gains nothing past the cores).
        int threads = 128;
        // HTTPS with these files when set; plain HTTP otherwise.
        TlsFiles tls;
        SocialService::Options social;
        BackendService::Options backend;
    };

    // Store connections worth having for this many HTTP threads.
    static int StoreConnections(int threads) { return std::min(threads, 16) + 1; }

    HttpBackend(Storage& storage, Secrets& secrets, Options options);

    std::string_view Name() const override { return "http"; }
    int Start(const std::string& host, int port) override { return http_.Start(host, port); }
    void Stop() override { http_.Stop(); }

    SocialService& Social() { return social_; }
    BackendService& Backend() { return backend_; }
    HostedDatabaseService& HostedDatabase() { return database_; }
    AnalyticsService& Analytics() { return analytics_; }

private:
    HttpService http_;
    SocialService social_;
    BackendService backend_;
    HostedDatabaseService database_;
    AnalyticsService analytics_;
};

}  // namespace server
