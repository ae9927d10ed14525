/*
 * Charges a batch to its address, then its items to the installation and to the address, and turns
 * the first refusal into a 429 carrying that limiter's own retry delay.
 */
#include "server/BatchQuota.h"

#include <tuple>

#include "server/HttpError.h"

namespace server {

void BatchQuota::Take(Database& db, const std::string& installationId, const std::string& address,
                      std::int64_t count, const std::string& items) const {
    auto batch = batchesPerAddress.Take(db, address);
    if (!batch.ok) {
        throw HttpError(429, "TooManyRequests", "too many batches from this address, try again later")
            .WithRetryAfter(batch.retryAfterSeconds);
    }
    // An empty batch has still used up one of the address's batches, but takes nothing from the
    // daily item bounds.
    if (count == 0) {
        return;
    }
    for (auto [limiter, key, whose] : {std::tuple{&itemsPerInstallation, &installationId, "installation"},
                                       std::tuple{&itemsPerAddress, &address, "address"}}) {
        auto slot = limiter->Take(db, *key, count);
        if (!slot.ok) {
            throw HttpError(429, "TooManyRequests",
                            std::string("this ") + whose + " may send at most " +
                                std::to_string(limiter->Limit()) + " " + items + " a day")
                .WithRetryAfter(slot.retryAfterSeconds);
        }
    }
}

}  // namespace server
