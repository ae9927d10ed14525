#include "server/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace server {
namespace {

// The first reason OpenSSL gave for the failure on this thread: the closest to the cause (the later ones
// say which call failed). The error queue is left empty.
std::string OpenSslReason() {
    unsigned long code = ERR_peek_error();
    ERR_clear_error();
    const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
    return reason ? reason : "not in PEM form";
}

void RequireReadable(const std::filesystem::path& file, const char* what) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error(std::string("cannot read the TLS ") + what + " " + file.string() + ": " +
                                 std::strerror(errno));
    }
}

}  // namespace

void UseTlsFiles(SSL_CTX* context, const TlsFiles& files) {
    RequireReadable(files.certificate, "certificate");
    RequireReadable(files.key, "key");
    ERR_clear_error();
    // A key sealed with a pass phrase is refused rather than asked for on the terminal: nobody is there.
    SSL_CTX_set_default_passwd_cb(context, [](char*, int, int, void*) { return 0; });
    if (SSL_CTX_use_certificate_chain_file(context, files.certificate.c_str()) != 1) {
        throw std::runtime_error("cannot use the TLS certificate " + files.certificate.string() + ": " +
                                 OpenSslReason());
    }
    const std::string mismatch = "the TLS key " + files.key.string() + " is not the key of the certificate " +
                                 files.certificate.string();
    if (SSL_CTX_use_PrivateKey_file(context, files.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH) {
            ERR_clear_error();
            throw std::runtime_error(mismatch);
        }
        throw std::runtime_error("cannot use the TLS key " + files.key.string() + ": " + OpenSslReason());
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        ERR_clear_error();
        throw std::runtime_error(mismatch);
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
}

std::string TlsFilesProblem(const TlsFiles& files) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!context) {
        return "cannot set up TLS: " + OpenSslReason();
    }
    try {
        UseTlsFiles(context.get(), files);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace server
