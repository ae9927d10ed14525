#pragma once

#include <httplib.h>

#include <string>

#include "sdk/http/Endpoint.h"

namespace sdk::http {

// A cpp-httplib client for calls to tallyra-server at `endpoint`, with the SDK's time limits: over https,
// certificate verification on, when the endpoint says so.
httplib::Client ClientFor(const Endpoint& endpoint);

// Why a call made with `client` got no answer: "cannot reach URL: reason", with the certificate's fault
// when verification refused it.
std::string NoAnswerText(const Endpoint& endpoint, const httplib::Client& client,
                         const httplib::Result& result);

}  // namespace sdk::http
