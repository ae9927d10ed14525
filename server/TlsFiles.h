#pragma once

#include <filesystem>

namespace server {

// The certificate chain and private key (PEM files) a listener serves TLS with; both empty for plain text.
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;

    bool Enabled() const { return !certificate.empty(); }
};

}  // namespace server
