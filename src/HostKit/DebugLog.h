#pragma once

#include "KestrioMCPCore/Version/BuildInfo.h"
#include "Platform/Clock.h"
#include "Platform/FileSystem.h"
#include "Platform/UserFolders.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// One append-only text log, shared by every process that writes it: the host's life events, every
// MCP request and response line (their bodies only while body logging is on), and failures of the
// settings and marker files. Each record names its process; appends of different processes are
// serialised by an advisory lock on a companion ".lock" file, and the log moves to ".1" once it has
// grown past 64 MiB. The log and its lock file are private to the user (0600).
//
// Logging never fails or changes anything for its caller: a record that cannot be written (no folder,
// no lock file, the lock busy for about 50 ms, the file not writable or not a regular file) is dropped
// silently.
//
// The log file and its lock file stay open between records, yet both paths are looked up again for each
// record, so a file removed or moved aside by another process, or with its whole folder, is noticed at
// once: the lock is taken on the lock file now at its path and the record goes to the log file now at
// its path. Anything but a regular file at either path (a pipe made to watch the log, say) drops the
// record and is never waited on.
//
// Thread rules: any thread. The records of one process never interleave, and a record is on disk when
// the call that wrote it returns. Records that come while another thread appends wait, then go out
// together in the next append, made by one of their threads: one lock and one write for all of them.
class DebugLog {
public:
    // The log's settings, fixed for the life of the log.
    struct Options {
        bool enabled = true;
        // Nothing when no logs folder is known: every record is dropped.
        std::optional<std::string> logPath;
        // The marker file whose existence turns body logging on; nothing when no folder is known.
        std::optional<std::string> bodiesMarkerPath;
        // Body logging forced on or off, whatever the marker says.
        std::optional<bool> bodiesOverride;
        // "<process name>:<pid>", in every record's header.
        std::string tag;

        using Environment = std::function<std::optional<std::string>(const char* name)>;
        // From KESTRIO_LOG ("0": off), KESTRIO_LOG_PATH (the log file; default "KestrioMCP/kestrio.log"
        // in the logs folder) and KESTRIO_LOG_BODIES ("1" or "0" override the marker,
        // "KestrioMCP/log-bodies-enabled" in the application-support folder).
        static Options fromEnvironment(const Environment& environment, const Platform::UserFolders& folders,
                                       std::string_view processName, std::int64_t processId);
        // The same from this process's own environment variables.
        static Options fromProcessEnvironment(const Platform::UserFolders& folders,
                                              std::string_view processName, std::int64_t processId);
    };

    // A log that has grown beyond this many bytes is moved aside before the next record.
    static constexpr std::uint64_t rotationBytes = 64ull * 1024 * 1024;
    static constexpr int lockAttempts = 5;
    static constexpr double lockRetryPause = 0.01;
    static constexpr std::string_view suppressionNotice =
        "<payload suppressed; set KESTRIO_LOG_BODIES=1 or enable body logging in the KestrioMCP app>";

    DebugLog(Options options, std::shared_ptr<Platform::FileSystem> files,
             std::shared_ptr<Platform::Clock> clock);
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // A record whose kind is `tag` in upper case and whose body is `message`.
    void event(std::string_view tag, std::string_view message);
    // "REQUEST": the line, or the suppression notice while body logging is off.
    void request(std::string_view line);
    // "RESPONSE": the text ("<nil>" when there is none), or the suppression notice.
    void response(std::optional<std::string_view> text);

    // The override when there is one, else whether the marker exists, links followed (looked up on
    // every read).
    bool logBodiesEnabled() const;
    // Creates or removes the marker; a failure is logged as "LOG_BODIES_TOGGLE_FAILED". Anything but a
    // regular file at the marker's path is a failure to create it, never waited on.
    void setLogBodies(bool enabled);

    // "v<version> build <number> binary <executable's time, or unknown>".
    static std::string buildIdentity(const BuildInfo& build);

    const Options& options() const { return options_; }

private:
    void write(std::string_view kind, std::string_view body);
    // The records, whole, under the cross-process lock; only by the thread that set `appending_`.
    void append(const std::string& records);
    // Under the lock: whether `logFile_` is open on the file at the path, after moving a log that grew
    // too big aside.
    bool openLogFile(const std::string& logPath);
    // Moves the log to ".1", replacing an older copy; whether it moved.
    bool rotate(const std::string& logPath);

    const Options options_;
    std::shared_ptr<Platform::FileSystem> files_;
    std::shared_ptr<Platform::Clock> clock_;
    // The records of this process are built one at a time into `pending_`; one thread at a time appends
    // what is pending, and a thread whose record waits returns once another thread has appended it.
    std::mutex writeMutex_;
    std::condition_variable appended_;
    std::string pending_;
    std::uint64_t recordsBuilt_ = 0;
    std::uint64_t recordsAppended_ = 0;
    bool appending_ = false;
    // The appending thread's.
    std::unique_ptr<Platform::LockFile> lockFile_;              // kept open while it is the file at its path
    std::unique_ptr<Platform::FileSystem::AppendFile> logFile_; // kept open while it is the file at the path
    std::mutex bodiesMutex_;                                    // creating or removing the marker
};

} // namespace kestrio
