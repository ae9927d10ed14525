#pragma once

#include <algorithm>
#include <memory>

#include "server/AnalyticsService.h"
#include "server/BackendService.h"
#include "server/HostedDatabaseService.h"
#include "server/HttpService.h"
#include "server/QuestionReportService.h"
#include "server/SocialService.h"

namespace server {

// The HTTP side of tallyra-server: the social network, game backend, hosted database and analytics
// services behind one HTTP listener, on the shared store.
class HttpBackend : public Service {
public:
    struct Options {
        // The front's bounds, its worker threads and its TLS files (HTTPS when set).
        HttpService::Limits http;
        SocialService::Options social;
        BackendService::Options backend;
        HostedDatabaseService::Options database;
        AnalyticsService::Options analytics;
        QuestionReportService::Options reports;
    };

    // Store connections worth having for the HTTP front's threads.
    static int StoreConnections(const Options& options) {
        return HttpService::StoreConnections(options.http);
    }

    HttpBackend(Storage& storage, Secrets& secrets, Options options);

    std::string_view Name() const override { return "http"; }
    int Start(const std::string& host, int port) override {
        backend_.LoadBoards();
        return http_.Start(host, port);
    }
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
    QuestionReportService reports_;
};

}  // namespace server
