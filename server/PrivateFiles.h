#pragma once

#include <filesystem>
#include <string>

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

// A secret the operator keeps in a file (a password the server gives another service): the file's first
// line, without its line end (a newline, or a carriage return and a newline). The file is held to the
// server's user as the store's are: one that others may read or write loses those bits, with a warning in
// the log (its owner's are kept). Throws std::runtime_error naming the file, never what it holds, when it
// cannot be opened or read, is not a plain file, or its first line is empty or longer than 64 KiB.
std::string ReadSecretFile(const std::filesystem::path& file, const char* what);

}  // namespace server
