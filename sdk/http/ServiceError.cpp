/*
 * Turns a failed answer into a code and a message in one of three ways: for no answer, for a body
 * that is not a JSON object, and for the server's own error object.
 */
#include "sdk/http/ServiceError.h"

#include <nlohmann/json.hpp>

namespace sdk::http {

ServiceError ServiceError::FromAnswer(const Answer& answer) {
    ServiceError error;
    error.status = answer.status;
    if (answer.status == 0) {
        error.code = "Unreachable";
        error.message = answer.transportError;
        return error;
    }
    // With exceptions off, text that is not JSON gives a discarded value, which fails the object
    // test below.
    auto body = nlohmann::ordered_json::parse(answer.body, nullptr, false);
    if (!body.is_object()) {
        error.code = "BadAnswer";
        error.message = "the server answered " + std::to_string(answer.status) + " without an error text";
        return error;
    }
    error.code = body.value("error", "");
    error.message = body.value("message", "");
    if (auto details = body.find("details"); details != body.end() && details->is_object()) {
        for (const auto& [field, texts] : details->items()) {
            std::vector<std::string> list;
            // Entries that are not strings are left out; the field is kept, even with an empty
            // list.
            for (const auto& t : texts) {
                if (t.is_string()) {
                    list.push_back(t.get<std::string>());
                }
            }
            error.details.emplace_back(field, std::move(list));
        }
    }
    return error;
}

}  // namespace sdk::http
