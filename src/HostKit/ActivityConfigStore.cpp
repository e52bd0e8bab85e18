/*
 * Reads the activity settings file once, in the constructor's member initialisers, and keeps the
 * decoded value under a mutex. A file that exists but cannot be read or decoded is logged, renamed
 * with a ".corrupt" suffix, and replaced in memory by the disabled settings. Each update stores
 * the clamped value under the lock and queues its write on persistQueue_. It then waits on that
 * queue outside the lock before reading the value back. A write creates the folder, replaces the
 * file atomically and then narrows its permissions.
 */
#include "HostKit/ActivityConfigStore.h"

#include "HostKit/DebugLog.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <string>
#include <variant>

namespace kestrio {

namespace {

constexpr const char* settingsFolder = "/KestrioMCP";
constexpr const char* settingsFileName = "activity-config.json";
constexpr const char* corruptSuffix = ".corrupt";
constexpr const char* settingsTag = "ACTIVITY_CONFIG";
constexpr const char* quarantineTag = "config_quarantine_failed";
constexpr const char* noFolderFailure =
    "persist failed at (no settings file): the user's application-support folder is unknown";

// Gives the text after the last '/'. With no '/', rfind gives npos and npos + 1 wraps to 0, so the
// whole path is returned.
std::string lastComponent(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

std::optional<std::string> ActivityConfigStore::defaultFilePath(const Platform::UserFolders& folders) {
    const std::optional<std::string> support = folders.applicationSupportDirectory();
    if (!support) {
        return std::nullopt;
    }
    // For example, a support folder "/s" gives "/s/KestrioMCP/activity-config.json".
    return *support + settingsFolder + "/" + settingsFileName;
}

// value_(load()) needs files_, log_ and filePath_ already set. They are declared before value_,
// and members are initialised in declaration order.
ActivityConfigStore::ActivityConfigStore(std::shared_ptr<Platform::FileSystem> files,
                                         const Platform::UserFolders& folders, std::shared_ptr<DebugLog> log,
                                         std::optional<std::string> filePath)
    : files_(std::move(files)), log_(std::move(log)),
      filePath_(filePath ? std::move(filePath) : defaultFilePath(folders)), value_(load()) {}

ActivityConfig ActivityConfigStore::current() const {
    std::lock_guard lock(mutex_);
    return value_;
}

ActivityConfig ActivityConfigStore::update(const ActivityConfig& config) {
    {
        std::lock_guard lock(mutex_);
        // The clamped value is what is stored, so current never returns an unclamped setting.
        value_ = config.clamped();
        // Queued under the lock, so the writes reach the file in the order of the updates.
        persistQueue_.async([this, written = value_] { persist(written); });
    }
    persistQueue_.sync([] {}); // this write, and every earlier one, has finished
    // Read again under the lock, because an update that ran since may have replaced value_.
    return current();
}

ActivityConfig ActivityConfigStore::load() {
    if (!filePath_) {
        return ActivityConfig::disabled;
    }
    const std::string& path = *filePath_;
    // The read is capped at maxFileBytes, so an oversized file comes back as a tooLarge error
    // rather than its contents.
    const auto read = files_->readFile(path, maxFileBytes);
    std::string problem;
    if (const auto* error = std::get_if<Platform::FileError>(&read)) {
        // A missing file is the first-run case: nothing is logged and nothing is set aside.
        if (error->noSuchFile) {
            return ActivityConfig::disabled;
        }
        problem = error->tooLarge
                      ? "malformed at " + path + ": larger than " + std::to_string(maxFileBytes) + " bytes"
                      : "unreadable at " + path + ": " + error->description;
    } else {
        const std::optional<Json::Value> json = JSONText::object(std::get<std::string>(read));
        // Two failures are told apart in the log: text that is not a JSON object, and an object
        // that ActivityConfig::decode rejects.
        const std::optional<ActivityConfig> decoded = json ? ActivityConfig::decode(*json) : std::nullopt;
        if (decoded) {
            // Values read from the file are clamped too, so an out-of-range setting written by
            // hand is brought into range.
            return decoded->clamped();
        }
        problem = "malformed at " + path + ": " +
                  (json ? "a setting is missing or has the wrong type" : "not a JSON object");
    }
    log_->event(settingsTag, problem);
    setAsideCorruptFile();
    return ActivityConfig::disabled;
}

void ActivityConfigStore::setAsideCorruptFile() {
    // Only load calls this, after it has checked that filePath_ holds a path.
    const std::string& path = *filePath_;
    const std::string corrupt = path + corruptSuffix;
    // At most one quarantined copy: the newest.
    if (const auto error = files_->removeFile(corrupt); error && !error->noSuchFile) {
        log_->event(quarantineTag, "could not replace " + lastComponent(corrupt) + ": " + error->description);
    }
    // When the move fails, the damaged file stays at the path and is read again at the next start,
    // unless a later persist replaces it.
    if (const auto error = files_->moveFile(path, corrupt)) {
        log_->event(quarantineTag, "could not set aside " + lastComponent(path) + ": " + error->description);
    }
}

void ActivityConfigStore::persist(const ActivityConfig& config) {
    // With no path, every update logs this failure while its value stays in memory.
    if (!filePath_) {
        log_->event(settingsTag, noFolderFailure);
        return;
    }
    const std::string& path = *filePath_;
    // The folder may not exist before the first write, so it is made first; a failure there skips
    // the write.
    std::optional<Platform::FileError> error =
        files_->createDirectories(Platform::FileSystem::folderOf(path));
    if (!error) {
        error = files_->writeFileAtomically(path, config.jsonString());
    }
    if (error) {
        log_->event(settingsTag, "persist failed at " + path + ": " + error->description);
        return;
    }
    // The file was created private already; this only gives back bits an unusual umask took from the
    // owner. Its failure leaves the settings written, so it is not a failed persist.
    files_->setPermissions(path, 0600);
}

} // namespace kestrio
