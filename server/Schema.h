#pragma once

#include "server/Database.h"

namespace server {

// The store's schema as a list of steps, one list per engine with the same versions; the table
// schema_version records how many have run. Opening a store runs the missing steps in one transaction
// each, so an older store is brought up to date and a newer one (from a later server) is refused rather
// than damaged.
class Schema {
public:
    static int LatestVersion();
    // Throws StorageError when the file's version is newer than this server knows.
    static void Migrate(Database& db);
    static int Version(Database& db);
};

}  // namespace server
