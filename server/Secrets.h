#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Passwords and bearer secrets. Passwords are hashed with argon2id; tokens are 256 random bits and only
// their BLAKE2b hash is ever stored, so a copy of the database opens no session.
class Secrets {
public:
    // Throws std::runtime_error when libsodium cannot start (no entropy source).
    Secrets();

    // A new random token, URL-safe base64 without padding (43 characters).
    std::string NewToken() const;
    // The value stored in place of a token.
    static std::vector<std::uint8_t> TokenHash(std::string_view token);
    // `count` random characters from the alphabet.
    static std::string RandomText(std::string_view alphabet, int count);

    // argon2id in libsodium's self-describing string form. At most kMaxConcurrentHashes run at once,
    // each needing tens of megabytes, so a burst of logins cannot exhaust the machine's memory.
    std::string HashPassword(std::string_view password);
    bool VerifyPassword(const std::string& hash, std::string_view password);

    static constexpr int kMaxConcurrentHashes = 4;

private:
    void EnterHashing();
    void LeaveHashing();

    std::mutex mutex_;
    std::condition_variable freed_;
    int hashing_ = 0;
};

}  // namespace server
