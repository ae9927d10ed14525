#pragma once

#include <string>
#include <vector>

namespace engine::internal {

// Starts `program` (looked up on PATH) with `arguments`, each handed over as one argument exactly as
// given: no shell ever sees them. The program runs detached (it is not our child, so it leaves no zombie
// and may outlive the game) with standard input from /dev/null and none of our other files open.
// Returns false with `error` set when the program could not be started.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* error);

}  // namespace engine::internal
