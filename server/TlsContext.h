#pragma once

#include <openssl/types.h>

#include <string>

#include "server/TlsFiles.h"

namespace server {

// Loads a listener's certificate chain and private key into an OpenSSL server context (asio's and Beast's
// contexts hand theirs out as native_handle()), checks that the key is the certificate's, and asks for
// TLS 1.2 at least. Throws std::runtime_error with a sentence fit for the start-up message, naming the file.
void UseTlsFiles(SSL_CTX* context, const TlsFiles& files);

// Whether the files would load, for start-up to refuse them before any listener opens: the reason, or
// empty when they are fine.
std::string TlsFilesProblem(const TlsFiles& files);

}  // namespace server
