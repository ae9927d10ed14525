/*
 * Generates an EC key, builds an X.509 certificate around it, signs that with the same key and
 * writes both as PEM files, all in the constructor. The accessors and ServerArgs then only hand
 * out the stored paths, for a client to trust and a server to load. Those paths lead into the
 * object's own temporary folder, so the object must outlive whatever still has to read the files.
 */
#pragma once

// A throw-away self-signed certificate for 127.0.0.1 and localhost with its key, made with OpenSSL at test
// time into a folder of its own that goes with the object. Every one is new: a client that trusts one
// refuses a server that shows another.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tallyra::test {

class TestCertificate {
public:
    explicit TestCertificate(const std::string& commonName = "tallyra test server",
                             const std::string& names = "IP:127.0.0.1,DNS:localhost") {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
        if (!key || !certificate) {
            throw std::runtime_error("cannot make a test key");
        }
        X509* cert = certificate.get();
        X509_set_version(cert, X509_VERSION_3);
        // A random serial, so two certificates of the same name are never taken for one.
        BIGNUM* serial = BN_new();
        BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
        BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
        BN_free(serial);
        // Both offsets are in seconds from now: a certificate made at 12:00 is valid from 11:00
        // until 12:00 the next day. The hour in the past keeps it from counting as not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        // This pointer belongs to the certificate, so adding the CN entry changes the subject in
        // place and nothing is freed here.
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
        // Issuer equal to subject, together with signing by its own key, is what makes it
        // self-signed.
        X509_set_issuer_name(cert, name);
        X509_set_pubkey(cert, key.get());
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The certificate stands as both issuer and subject for the extension code.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        AddExtension(cert, context, NID_subject_alt_name, names);
        AddExtension(cert, context, NID_basic_constraints, "critical,CA:TRUE");
        // The signature covers the names, dates, key and extensions, so all of them must be set
        // before this. X509_sign returns the signature's length, and 0 means failure.
        if (X509_sign(cert, key.get(), EVP_sha256()) == 0) {
            throw std::runtime_error("cannot sign the test certificate");
        }
        certificate_ = dir_.Path() / "certificate.pem";
        key_ = dir_.Path() / "key.pem";
        Write(certificate_, [&](FILE* out) { return PEM_write_X509(out, cert); });
        // No cipher and no passphrase: the key is written unencrypted, so a server can load it
        // without a prompt.
        Write(key_, [&](FILE* out) {
            return PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }

    const std::filesystem::path& Certificate() const { return certificate_; }
    const std::filesystem::path& Key() const { return key_; }
    // tallyra-server's arguments that serve TLS with it.
    std::vector<std::string> ServerArgs() const {
        return {"--tls-cert", certificate_.string(), "--tls-key", key_.string()};
    }

private:
    static void AddExtension(X509* cert, X509V3_CTX& context, int nid, const std::string& value) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (extension == nullptr || X509_add_ext(cert, extension, -1) == 0) {
            throw std::runtime_error("cannot add " + value + " to the test certificate");
        }
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }

    template <class WritePem>
    static void Write(const std::filesystem::path& path, WritePem write) {
        FILE* out = std::fopen(path.c_str(), "w");
        const bool written = out != nullptr && write(out) == 1;
        if (out != nullptr) {
            std::fclose(out);
        }
        if (!written) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

    // Declared first, so the folder exists before the constructor body runs and is removed even if
    // that body throws.
    TempDir dir_;
    std::filesystem::path certificate_;
    std::filesystem::path key_;
};

}  // namespace tallyra::test
