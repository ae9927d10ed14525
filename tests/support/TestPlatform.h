#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Platform.h"

namespace tallyra::test {

// A headless screen whose size a test can change, as a player resizes a window, and that writes a capture
// the way a platform would: a file at the path, or false when the file cannot be written.
class TestPlatform : public engine::Platform {
public:
    TestPlatform(float width, float height) : size_{width, height} {}

    engine::Vec2 ScreenSize() const override { return size_; }
    void Resize(float width, float height) { size_ = {width, height}; }

    bool Capture(engine::App&, const std::filesystem::path& path, std::string* error) override {
        std::ofstream file(path, std::ios::binary);
        file << "\x89PNG\r\n\x1a\n";
        if (!file) {
            if (error != nullptr) {
                *error = "cannot write " + path.string();
            }
            return false;
        }
        return true;
    }

private:
    engine::Vec2 size_;
};

}  // namespace tallyra::test
