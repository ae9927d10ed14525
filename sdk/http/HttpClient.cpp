/*
 * Makes blocking HTTP calls and chooses the server for each. CallSpread takes a turn, builds a
 * fresh client with ClientFor and runs the caller's function on it. When that gives no result,
 * NoAnswerText puts the reason into words while the client still holds the outcome of the
 * certificate check.
 */
#include "sdk/http/HttpClient.h"

#include <openssl/x509.h>

namespace sdk::http {

httplib::Client ClientFor(const Endpoint& endpoint) {
    httplib::Client client(endpoint.BaseUrl());
    client.set_connection_timeout(std::chrono::seconds(3));
    client.set_tcp_nodelay(true);
    client.set_read_timeout(std::chrono::seconds(10));
    client.set_write_timeout(std::chrono::seconds(10));
    if (endpoint.tls) {
        client.enable_server_certificate_verification(true);
        if (!endpoint.caFile.empty()) {
            client.set_ca_cert_path(endpoint.caFile);
        }
    }
    return client;
}

std::string NoAnswerText(const Endpoint& endpoint, const httplib::Client& client,
                         const httplib::Result& result) {
    std::string reason = httplib::to_string(result.error());
    if (result.error() == httplib::Error::SSLServerVerification) {
        const long verified = client.get_openssl_verify_result();
        // The chain verified, so it was the name that did not match.
        reason = verified == X509_V_OK
                     ? "the certificate is not for " + endpoint.host
                     : std::string("certificate refused: ") + X509_verify_cert_error_string(verified);
    } else if (result.error() == httplib::Error::SSLLoadingCerts) {
        reason = "cannot read the CA file " + endpoint.caFile;
    }
    return "cannot reach " + endpoint.BaseUrl() + ": " + reason;
}

httplib::Result CallSpread(const Endpoint& endpoint, std::atomic<std::size_t>& turn,
                           const std::function<httplib::Result(httplib::Client&)>& call,
                           std::string& noAnswer) {
    // Relaxed order is enough: callers need separate turns, not an order with other memory.
    const std::size_t first = turn.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t tried = 0;; ++tried) {
        // With three servers and turn 7, the servers are tried in the order 1, 2, 0.
        const Endpoint server = endpoint.At((first + tried) % endpoint.Count());
        httplib::Client client = ClientFor(server);
        httplib::Result result = call(client);
        if (result) {
            return result;
        }
        noAnswer = NoAnswerText(server, client, result);
        // Only a failed connection moves on. After a read timeout the server may already have
        // acted on the request, so sending it again could repeat it.
        if (result.error() != httplib::Error::Connection || tried + 1 >= endpoint.Count()) {
            return result;
        }
    }
}

}  // namespace sdk::http
