#pragma once

#include <filesystem>

namespace server {

// The data folder holds e-mails, password and token hashes and private records, so only the server's own
// user may enter it or read what is in it, whatever the umask the server was started with.

// Creates the folder (and any missing folder above it) 0700, or tightens an existing one that others may
// enter to 0700 with a warning in the log. Throws StorageError when it cannot.
void MakePrivateFolder(const std::filesystem::path& folder);

// Creates the file 0600 when missing, or tightens an existing one that others may read or write to 0600
// with a warning in the log. Throws StorageError when it cannot.
void MakePrivateFile(const std::filesystem::path& file);

// Tightens the file as above when it is there; a missing file is left missing.
void TightenIfPresent(const std::filesystem::path& file);

}  // namespace server
