#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Log;
}

namespace tallyra {

// Where the packaged assets live: plain files (desktop), or inside the package, reachable only through a
// web request (Android).
enum class AssetPlatform { Desktop, Android };

// Places the working copy of quiz.db in the data folder before the store opens it.
class WorkingCopy {
public:
    // Fetches an address synchronously; nothing when the request failed.
    using Fetch = std::function<std::optional<std::string>(const std::string& url)>;

    static constexpr const char* kFileName = "quiz.db";

    // An existing working copy is used unchanged, whatever the age of the packaged one, as long as the quiz
    // can use it (QuestionStore::Unfit); one it cannot is logged and replaced. Otherwise the packaged file is
    // copied (desktop) or fetched (Android) to the working path. The copy is written to a
    // temporary file and renamed, and a failed copy or fetch leaves no working file, so the next start tries
    // again instead of keeping a broken copy for ever. Returns the working path.
    static std::filesystem::path Place(const std::filesystem::path& dataDir,
                                       const std::filesystem::path& assetsDir, AssetPlatform platform,
                                       const Fetch& fetch, engine::Log& log);
};

// Per App: how the packaged assets are reached. The game sets it up at start; tests pick the Android path.
struct WorkingCopySettings {
    AssetPlatform platform = AssetPlatform::Desktop;
    WorkingCopy::Fetch fetch;
};

}  // namespace tallyra
