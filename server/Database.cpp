#include "server/Database.h"

#include "server/StorageError.h"

namespace server {

Database::Query Database::Prepare(std::string_view sql) {
    auto found = statements_.find(std::string(sql));
    if (found == statements_.end()) {
        found = statements_.emplace(std::string(sql), Compile(sql)).first;
    }
    return Query(*found->second);
}

Database::Transaction::Transaction(Database& db) : db_(db) {
    db_.Begin();
}

Database::Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.Rollback();
        } catch (const StorageError&) {
            // Nothing more can be done here: both engines roll back on their own when the statement or the
            // connection failed.
        }
    }
}

void Database::Transaction::Commit() {
    db_.Commit();
    done_ = true;
}

}  // namespace server
