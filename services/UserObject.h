#pragma once

#include <string>

namespace tallyra {

// One user record of the registry: who logged in, on what, and on which day.
class UserObject {
public:
    UserObject() = default;
    UserObject(std::string email, std::string name, std::string platform, std::string dateTime);

    // The record as compact JSON: the four members in this order, each a string (empty when missing).
    std::string ToJson() const;

    std::string email;
    std::string name;
    std::string platform;
    std::string dateTime;
};

}  // namespace tallyra
