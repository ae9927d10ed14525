/*
 * Ends the process with a message on stderr when a check fails; CheckWired gathers every unset
 * field first, so one run names them all.
 */
#include "engine/Check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Object.h"

namespace engine {

void CheckFailed(const char* condition, std::string_view message, const char* file, int line) {
    // A string_view need not end in a zero byte, so its length is passed along for %.*s.
    std::fprintf(stderr, "%s:%d: check failed (%s): %.*s\n", file, line, condition,
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

void CheckWired(const Object& object, std::string_view component, std::initializer_list<Wire> wires) {
    std::string unset;
    for (const Wire& wire : wires) {
        if (!wire.set) {
            unset += unset.empty() ? "" : ", ";
            unset += wire.name;
        }
    }
    TALLYRA_CHECK(unset.empty(), std::string(component) + " on '" + object.Name() +
                                     "' starts with fields its scene did not set: " + unset);
}

}  // namespace engine
