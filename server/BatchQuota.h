#pragma once

#include <cstdint>
#include <string>

#include "server/Database.h"
#include "server/Limiter.h"

namespace server {

// The bounds of a route that takes items in batches from devices (analytics events, question reports): so
// many batches an address a minute, and so many items a day an installation and an address.
struct BatchQuota {
    Limiter& batchesPerAddress;
    Limiter& itemsPerInstallation;
    Limiter& itemsPerAddress;

    // Takes one batch of `count` items in the caller's transaction, or throws the documented 429 for the
    // first bound that is spent (`items` names them in its message: "events", "question reports").
    void Take(Database& db, const std::string& installationId, const std::string& address, std::int64_t count,
              const std::string& items) const;
};

}  // namespace server
