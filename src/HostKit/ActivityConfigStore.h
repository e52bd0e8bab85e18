#pragma once

#include "HostKit/SerialQueue.h"
#include "KestrioMCPCore/Activity/ActivityConfig.h"
#include "Platform/FileSystem.h"
#include "Platform/UserFolders.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrio {

class DebugLog;

// The host's activity settings in force, kept in a JSON file so that they survive restarts. The file
// is read once, at construction: a missing one means `ActivityConfig::disabled`; a damaged or unreadable
// one, or one larger than `maxFileBytes` (never read whole), is logged, set aside under the ".corrupt"
// name and `disabled` is used, so it never stops the host. Every update is clamped, stored, and written
// before `update` returns; a failed write is logged and the new value stays in force for the life of
// the process.
//
// Thread rules: any thread. One lock guards the value; writes run one at a time, in the order of the
// updates, on the store's own queue, and `update` waits for them without holding the lock, so readers
// of `current` are never held up by a slow disk.
class ActivityConfigStore {
public:
    // A settings file is a few hundred bytes; a larger file than this is not one the store wrote.
    static constexpr std::uint64_t maxFileBytes = 1024 * 1024;

    // "KestrioMCP/activity-config.json" in the user's application-support folder.
    static std::optional<std::string> defaultFilePath(const Platform::UserFolders& folders);

    // Loads the file at `filePath` (the default file when none is given). Without a file path at all
    // (no application-support folder) the store keeps its settings in memory and every write fails.
    ActivityConfigStore(std::shared_ptr<Platform::FileSystem> files, const Platform::UserFolders& folders,
                        std::shared_ptr<DebugLog> log, std::optional<std::string> filePath = std::nullopt);
    ActivityConfigStore(const ActivityConfigStore&) = delete;
    ActivityConfigStore& operator=(const ActivityConfigStore&) = delete;

    ActivityConfig current() const;
    // Clamps and stores `config`, writes the file, waits for the write (and every earlier one), and
    // returns the value then in force: this update's, or a later one's that overtook it.
    ActivityConfig update(const ActivityConfig& config);

    const std::optional<std::string>& filePath() const { return filePath_; }

private:
    ActivityConfig load();
    void setAsideCorruptFile();
    void persist(const ActivityConfig& config);

    std::shared_ptr<Platform::FileSystem> files_;
    std::shared_ptr<DebugLog> log_;
    std::optional<std::string> filePath_;
    mutable std::mutex mutex_;
    ActivityConfig value_;
    SerialQueue persistQueue_;
};

} // namespace kestrio
