/*
 * Turns reads and writes of a path into HTTP requests for the worker and hands each outcome to the
 * caller's action. Get and Set are reached through DatabaseReference; they ask the token source
 * while building the request, on the calling thread. The worker posts the answers, so the lambdas
 * here run on the main thread.
 */
#include "sdk/database/Database.h"

#include "sdk/http/ServiceError.h"

namespace sdk::database {

Database::Database(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint,
                   std::function<std::string()> tokenSource)
    : log_(log), worker_(queue, std::move(endpoint)), tokenSource_(std::move(tokenSource)) {}

// Only a 2xx status counts as available: an error status from a running server gives Unavailable,
// just as a refused connection does.
void Database::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    worker_.Send({"GET", "/health", "", "application/json", ""},
                 [done = std::move(done)](http::Answer answer) {
                     if (done) {
                         done(answer.Ok() ? DependencyStatus::Available : DependencyStatus::Unavailable);
                     }
                 });
}

void Database::Set(const std::string& path, const std::string& json, DatabaseReference::Done done) {
    // Nothing is sent, and `done` runs inside this call instead of later from the queue, so
    // callers must be ready for it at once.
    if (path.empty()) {
        if (done) {
            done("the root cannot be replaced");
        }
        return;
    }
    worker_.Send({"PUT", "/database/" + path, json, "application/json", tokenSource_ ? tokenSource_() : ""},
                 [this, path, done = std::move(done)](http::Answer answer) {
                     std::optional<std::string> error;
                     if (!answer.Ok()) {
                         auto e = http::ServiceError::FromAnswer(answer);
                         error = e.code + ": " + e.message;
                         log_.Warning("Database: write to " + path + " failed: " + *error);
                     }
                     if (done) {
                         done(error);
                     }
                 });
}

void Database::Get(const std::string& path,
                   std::function<void(const std::optional<std::string>&, const std::string&)> done) {
    worker_.Send({"GET", "/database/" + path, "", "application/json", tokenSource_ ? tokenSource_() : ""},
                 [done = std::move(done)](http::Answer answer) {
                     if (!done) {
                         return;
                     }
                     if (answer.Ok()) {
                         done(answer.body, "");
                     } else {
                         auto e = http::ServiceError::FromAnswer(answer);
                         done(std::nullopt, e.code + ": " + e.message);
                     }
                 });
}

}  // namespace sdk::database
