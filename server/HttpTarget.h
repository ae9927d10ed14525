#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// The request target of an HTTP request line, read as the front serves it: origin form ("/path?query") or
// absolute form ("http://host/path?query", whose path is taken), percent-decoded ('+' is a space in the
// query). A target that cannot be decoded, or that decodes to anything but UTF-8 without NUL, is refused.
struct HttpTarget {
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;

    // Nothing, with the reason in *why, when the target is refused.
    static std::optional<HttpTarget> Parse(std::string_view target, std::string* why);
};

}  // namespace server
