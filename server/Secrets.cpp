/*
 * Makes and checks the server's secrets: random tokens, token hashes and password hashes. Two
 * counters under one mutex govern password hashing: reserved_ admits or refuses a request at once,
 * hashing_ makes admitted ones take turns. A caller takes a reservation first, passes it to the
 * hashing methods and lets its destructor give the place back.
 */
#include "server/Secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

namespace {

// Interactive limits: about 64 MiB and a few tens of milliseconds a hash.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

Secrets::Secrets() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
}

std::string Secrets::NewToken() const {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes encode to 43 characters; the macro's length also counts the closing zero that the
    // return relies on.
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

std::vector<std::uint8_t> Secrets::TokenHash(std::string_view token) {
    std::vector<std::uint8_t> hash(crypto_generichash_BYTES);
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return hash;
}

std::string Secrets::RandomText(std::string_view alphabet, int count) {
    std::string text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        text.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
    }
    return text;
}

void Secrets::SetPoolSize(PoolSize size) {
    std::lock_guard lock(mutex_);
    size_ = size;
}

std::optional<Secrets::Reservation> Secrets::Reserve() {
    std::lock_guard lock(mutex_);
    // With the default 4 running and 4 waiting, the ninth reservation is refused.
    if (reserved_ >= size_.running + size_.waiting) {
        return std::nullopt;
    }
    ++reserved_;
    return Reservation(*this);
}

Secrets::Reservation::~Reservation() {
    // Null after a move, so a place is given back once.
    if (secrets_) {
        secrets_->Release();
    }
}

void Secrets::Release() {
    std::lock_guard lock(mutex_);
    --reserved_;
}

std::string Secrets::HashPassword(const Reservation&, std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    EnterHashing();
    int rc = crypto_pwhash_str_alg(hash, password.data(), password.size(), kOpsLimit, kMemLimit,
                                   crypto_pwhash_ALG_ARGON2ID13);
    // Before the check, so a failed hash frees its turn too.
    LeaveHashing();
    if (rc != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return hash;
}

bool Secrets::VerifyPassword(const Reservation&, const std::string& hash, std::string_view password) {
    EnterHashing();
    int rc = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
    LeaveHashing();
    return rc == 0;
}

// If making the decoy throws, call_once leaves the flag unset and the next call tries again.
void Secrets::VerifyNothing(const Reservation& reservation, std::string_view password) {
    // A hash of a random secret, made once with the same costs as every account's.
    std::call_once(decoyMade_, [&] { decoy_ = HashPassword(reservation, NewToken()); });
    VerifyPassword(reservation, decoy_, password);
}

void Secrets::EnterHashing() {
    std::unique_lock lock(mutex_);
    // The predicate is tested again after a wake-up, since another thread may have taken the turn.
    freed_.wait(lock, [&] { return hashing_ < size_.running; });
    ++hashing_;
}

void Secrets::LeaveHashing() {
    {
        std::lock_guard lock(mutex_);
        --hashing_;
    }
    freed_.notify_one();
}

}  // namespace server
