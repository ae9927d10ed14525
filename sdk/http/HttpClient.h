#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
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

// Makes one call (`call` on a client for one of the endpoint's servers): to the server whose turn `turn`
// says, then, while a server refuses the connection (so nothing was sent, and no call is made twice), to the
// next. Without an answer from any, `noAnswer` says why the last one gave none.
httplib::Result CallSpread(const Endpoint& endpoint, std::atomic<std::size_t>& turn,
                           const std::function<httplib::Result(httplib::Client&)>& call,
                           std::string& noAnswer);

}  // namespace sdk::http
