/*
 * Writes timestamped records to a log file shared by several processes. Each record is built into
 * a pending buffer under writeMutex_. One thread at a time then takes everything pending and
 * appends it outside that mutex, under an exclusive lock file beside the log. Records from threads
 * that arrive meanwhile go out together in a later append. The log and lock files stay open
 * between appends and are reopened once they no longer stand at their paths. The log is moved to a
 * ".1" copy when it passes rotationBytes. Body logging follows an environment override, or else
 * the presence of a marker file.
 */
#include "HostKit/DebugLog.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

namespace kestrio {

namespace {

constexpr const char* appFolder = "/KestrioMCP";
constexpr const char* logFileName = "/kestrio.log";
constexpr std::string_view markerFileName = "log-bodies-enabled";
constexpr const char* lockSuffix = ".lock";
constexpr const char* rotatedSuffix = ".1";
constexpr const char* toggleFailedTag = "log_bodies_toggle_failed";
constexpr std::string_view noFolderDescription = "the user's application-support folder is unknown";
constexpr std::string_view noResponse = "<nil>";

// The pieces of a message end to end.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

// Only ASCII letters change; every other byte, including UTF-8 sequences, is kept as it is.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Releases the cross-process lock when the append is over, however it ends.
class HeldLock {
public:
    explicit HeldLock(Platform::LockFile& lock) : lock_(lock) {}
    // Unlocking in the destructor releases the lock on every return after it was taken.
    ~HeldLock() { lock_.unlock(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    Platform::LockFile& lock_;
};

} // namespace

DebugLog::Options DebugLog::Options::fromEnvironment(const Environment& environment,
                                                     const Platform::UserFolders& folders,
                                                     std::string_view processName, std::int64_t processId) {
    Options options;
    // Logging is off only when KESTRIO_LOG is exactly "0"; unset or any other value leaves it on.
    options.enabled = environment("KESTRIO_LOG") != "0";
    // An empty KESTRIO_LOG_PATH counts as unset and falls back to the logs folder.
    if (const auto path = environment("KESTRIO_LOG_PATH"); path && !path->empty()) {
        std::error_code error; // without a working folder a relative path stays as it is
        const std::filesystem::path absolute = std::filesystem::absolute(*path, error);
        // For example, "logs/../k.log" with working folder "/w" becomes "/w/k.log".
        options.logPath = error ? *path : absolute.lexically_normal().string();
    } else if (const auto logs = folders.logsDirectory()) {
        options.logPath = *logs + appFolder + logFileName;
    }
    if (const auto support = folders.applicationSupportDirectory()) {
        options.bodiesMarkerPath = joined({*support, appFolder, "/", markerFileName});
    }
    // Only "1" or "0" sets the override; any other value leaves the choice to the marker file.
    if (const auto bodies = environment("KESTRIO_LOG_BODIES"); bodies == "1" || bodies == "0") {
        options.bodiesOverride = bodies == "1";
    }
    // For example, process "host" with id 42 gives the tag "host:42", shown as "[host:42]" in each
    // record header.
    options.tag = std::string(processName) + ":" + std::to_string(processId);
    return options;
}

DebugLog::Options DebugLog::Options::fromProcessEnvironment(const Platform::UserFolders& folders,
                                                            std::string_view processName,
                                                            std::int64_t processId) {
    // Returning nullopt for an unset variable keeps it distinct from one set to an empty value.
    const auto environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    };
    return fromEnvironment(environment, folders, processName, processId);
}

DebugLog::DebugLog(Options options, std::shared_ptr<Platform::FileSystem> files,
                   std::shared_ptr<Platform::Clock> clock)
    : options_(std::move(options)), files_(std::move(files)), clock_(std::move(clock)) {}

void DebugLog::event(std::string_view tag, std::string_view message) {
    write(upperCased(tag), message);
}

void DebugLog::request(std::string_view line) {
    if (options_.enabled) {
        // With bodies off, the record is still written, with suppressionNotice as its body, so
        // each call still shows in the log.
        write("REQUEST", logBodiesEnabled() ? line : suppressionNotice);
    }
}

void DebugLog::response(std::optional<std::string_view> text) {
    if (options_.enabled) {
        // When there is no response text, "<nil>" is written in its place.
        write("RESPONSE", logBodiesEnabled() ? text.value_or(noResponse) : suppressionNotice);
    }
}

bool DebugLog::logBodiesEnabled() const {
    // When the environment sets an override, setLogBodies still moves the marker but does not
    // change what this process writes.
    if (options_.bodiesOverride) {
        return *options_.bodiesOverride;
    }
    // The marker is there as the user sees it: through a link, so a dangling one is no marker.
    return options_.bodiesMarkerPath && files_->fileSize(*options_.bodiesMarkerPath).has_value();
}

void DebugLog::setLogBodies(bool enabled) {
    // bodiesMutex_ serialises toggles within this process only.
    std::lock_guard lock(bodiesMutex_);
    const std::optional<std::string>& marker = options_.bodiesMarkerPath;
    if (!enabled) {
        if (!marker) {
            return;
        }
        // Removing a marker that is already gone counts as success.
        if (const auto error = files_->removeFile(*marker); error && !error->noSuchFile) {
            event(toggleFailedTag, joined({"could not remove ", markerFileName, ": ", error->description}));
        }
        return;
    }
    if (!marker) {
        event(toggleFailedTag, joined({"could not create the marker directory: ", noFolderDescription}));
        return;
    }
    if (const auto error = files_->createDirectories(Platform::FileSystem::folderOf(*marker))) {
        event(toggleFailedTag, joined({"could not create the marker directory: ", error->description}));
        return;
    }
    // As with the other file calls here, a result that tests true means the marker could not be
    // made.
    if (files_->createEmptyFile(*marker)) {
        event(toggleFailedTag, joined({"could not write ", markerFileName}));
    }
}

std::string DebugLog::buildIdentity(const BuildInfo& build) {
    // A missing build time gives, for example, "v1.2 build 34 binary unknown".
    return "v" + build.marketingVersion + " build " + build.buildNumber + " binary " +
           build.binaryBuiltISO8601.value_or("unknown");
}

void DebugLog::write(std::string_view kind, std::string_view body) {
    // When logging is disabled nothing is built, so event writes nothing either.
    if (!options_.enabled) {
        return;
    }
    std::unique_lock lock(writeMutex_);
    // Built under the lock, so the records stand in the file in the order of their times.
    pending_ += "==== ";
    // A time that cannot be formatted leaves an empty time, and the record is still written.
    pending_ += BuildInfo::iso8601(clock_->wallNow()).value_or("");
    pending_ += " [";
    pending_ += options_.tag;
    pending_ += "] ";
    pending_ += kind;
    pending_ += " ====\n";
    // An empty body gives a header line alone.
    if (!body.empty()) {
        pending_ += body;
        pending_ += '\n';
    }
    // Records are numbered in build order. A thread's own record is written once recordsAppended_
    // reaches its number.
    const std::uint64_t mine = ++recordsBuilt_;
    // While another thread appends, this record waits to go out with the next append, by whichever
    // waiting thread comes first.
    appended_.wait(lock, [&] { return recordsAppended_ >= mine || !appending_; });
    // Another thread's append took this record while this thread waited, so nothing is left to do.
    if (recordsAppended_ >= mine) {
        return;
    }
    appending_ = true;
    // This takes every pending record, including those of threads now waiting. upTo marks them all
    // as handled once append returns, whether or not they reached the file.
    const std::string records = std::exchange(pending_, std::string());
    const std::uint64_t upTo = recordsBuilt_;
    // The append runs without the mutex, so other threads keep building records during slow file
    // work.
    lock.unlock();
    append(records);
    lock.lock();
    recordsAppended_ = upTo;
    appending_ = false;
    // Waking every waiter lets those whose records went out return, while one of the rest starts
    // the next append.
    appended_.notify_all();
}

void DebugLog::append(const std::string& records) {
    // With no log path, records are dropped.
    if (!options_.logPath) {
        return;
    }
    const std::string& logPath = *options_.logPath;
    // A lock file removed while held open (with its folder, say) no longer keeps out the other writers,
    // who lock the file now at the path: so does this one.
    if (lockFile_ && !lockFile_->isStillAt(logPath + lockSuffix)) {
        lockFile_.reset();
    }
    if (!lockFile_) {
        if (files_->createDirectories(Platform::FileSystem::folderOf(logPath))) {
            return;
        }
        lockFile_ = files_->openLockFile(logPath + lockSuffix); // null again: the next record tries again
        if (!lockFile_) {
            return;
        }
    }
    bool locked = false;
    // Each failed try is followed by one lockRetryPause. After lockAttempts failures, this batch
    // of records is dropped.
    for (int attempt = 0; attempt < lockAttempts && !locked; ++attempt) {
        locked = lockFile_->tryLockExclusive();
        if (!locked) {
            clock_->sleepFor(lockRetryPause);
        }
    }
    if (!locked) {
        return;
    }
    const HeldLock held(*lockFile_);
    if (openLogFile(logPath)) {
        logFile_->append(records);
    }
}

bool DebugLog::openLogFile(const std::string& logPath) {
    // sizeIfStillAt gives nothing when the open file no longer stands at the path.
    std::optional<std::uint64_t> size = logFile_ ? logFile_->sizeIfStillAt(logPath) : std::nullopt;
    if (!size) {
        logFile_.reset(); // removed, or moved aside by another process: records go to the file at the path
        size = files_->fileSize(logPath);
    }
    // After a successful rotation the open handle refers to the ".1" copy, so it is dropped and a
    // new file is opened at the path. When rotation fails, appends go on to the large file.
    if (size && *size > rotationBytes && rotate(logPath)) {
        logFile_.reset();
    }
    if (logFile_) {
        return true;
    }
    // The folder may have been removed with the file, so it is made again before opening.
    if (files_->createDirectories(Platform::FileSystem::folderOf(logPath))) {
        return false;
    }
    logFile_ = files_->openAppendFile(logPath);
    return logFile_ != nullptr;
}

bool DebugLog::rotate(const std::string& logPath) {
    const std::string rotated = logPath + rotatedSuffix;
    if (const auto error = files_->removeFile(rotated); error && !error->noSuchFile) {
        return false; // an old copy we cannot remove: no rotation this time
    }
    // True only when the move succeeds; any earlier ".1" copy was removed first, so one rotated
    // copy is kept.
    return !files_->moveFile(logPath, rotated);
}

} // namespace kestrio
