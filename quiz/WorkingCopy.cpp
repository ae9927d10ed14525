#include "quiz/WorkingCopy.h"

#include <fstream>

#include "engine/Log.h"
#include "quiz/QuestionStore.h"

namespace tallyra {

namespace fs = std::filesystem;

namespace {

bool WriteAtomically(const fs::path& path, const std::string& bytes) {
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

fs::path WorkingCopy::Place(const fs::path& dataDir, const fs::path& assetsDir, AssetPlatform platform,
                            const Fetch& fetch, engine::Log& log) {
    const fs::path workingPath = dataDir / kFileName;
    const fs::path packagedPath = assetsDir / kFileName;
    std::error_code error;
    if (fs::exists(workingPath, error)) {
        const auto problem = QuestionStore::Unfit(workingPath);
        if (!problem) {
            return workingPath;
        }
        // A copy the quiz cannot use would end every quiz at once, at every start: it goes, and a fresh one
        // comes from the packaged file as on a first start.
        log.Warning("The working copy " + workingPath.string() + " cannot be used (" + *problem +
                    "); it is replaced with the packaged one");
        if (fs::is_regular_file(workingPath, error)) {
            fs::remove(workingPath, error);
        }
    }
    fs::create_directories(dataDir, error);
    // A write-ahead log left beside a deleted copy belongs to that copy; it must not be replayed into the
    // new one.
    fs::remove(workingPath.string() + "-wal", error);
    fs::remove(workingPath.string() + "-shm", error);

    std::optional<std::string> bytes;
    if (platform == AssetPlatform::Android) {
        bytes = fetch ? fetch("file://" + fs::absolute(packagedPath).string()) : std::nullopt;
    } else {
        bytes = ReadFile(packagedPath);
    }
    if (!bytes || bytes->empty() || !WriteAtomically(workingPath, *bytes)) {
        log.Warning("Could not copy the packaged " + packagedPath.string() + " to " + workingPath.string());
    }
    return workingPath;
}

}  // namespace tallyra
