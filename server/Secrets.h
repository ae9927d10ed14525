#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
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

    // A place in the password-hashing pool, held for the length of one request's hashing. The pool runs
    // at most `running` hashes at once (each needs tens of megabytes) and lets at most `waiting` more wait
    // for a turn; past that, Reserve answers nothing at once, so a burst of logins is refused instead of
    // piling up on the request workers.
    class Reservation {
    public:
        explicit Reservation(Secrets& secrets) : secrets_(&secrets) {}
        ~Reservation();
        Reservation(Reservation&& other) noexcept : secrets_(other.secrets_) { other.secrets_ = nullptr; }
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        Reservation& operator=(Reservation&&) = delete;

    private:
        friend class Secrets;
        Secrets* secrets_;
    };

    struct PoolSize {
        int running = 4;
        int waiting = 4;
    };

    void SetPoolSize(PoolSize size);
    std::optional<Reservation> Reserve();

    // argon2id in libsodium's self-describing string form, each within a reservation (waits for its turn).
    std::string HashPassword(const Reservation& reservation, std::string_view password);
    bool VerifyPassword(const Reservation& reservation, const std::string& hash, std::string_view password);
    // Costs what checking a real hash costs, for an e-mail that has no account.
    void VerifyNothing(const Reservation& reservation, std::string_view password);

private:
    void EnterHashing();
    void LeaveHashing();
    void Release();

    std::mutex mutex_;
    std::condition_variable freed_;
    PoolSize size_;
    int reserved_ = 0;
    int hashing_ = 0;
    std::once_flag decoyMade_;
    std::string decoy_;
};

}  // namespace server
