#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "sdk/database/DatabaseReference.h"

namespace tallyra {

// The user registry, on "FirebaseDatabase" in the main menu scene: one record per installation under
// "users" of the hosted database, each at a fresh push key. Each start of the scene checks the database
// client once; records asked for before that check has answered wait for it, then go.
class FirebaseDatabaseScript : public engine::Component {
public:
    void Start() override;

    // Writes one record with today's date; returns at once and does not watch the outcome.
    void writeNewUser(const std::string& email, const std::string& name);

    // The record's date: two-digit month, two-digit day, four-digit year ("MM/dd/yyyy").
    static std::string DateText(const std::tm& localDate);

    // The database root, once the check has answered.
    std::optional<sdk::database::DatabaseReference> reference;

private:
    void Send(const std::string& json);

    std::vector<std::string> waiting_;
};

}  // namespace tallyra
