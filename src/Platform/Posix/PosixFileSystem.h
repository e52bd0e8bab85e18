#pragma once

#include "Platform/FileSystem.h"

#include <optional>
#include <string>

namespace kestrio::Platform {

// The machine's own files through the system calls: every descriptor opened O_CLOEXEC, links never
// followed where the contract says so, folders walked through descriptors.
class PosixFileSystem final : public FileSystem {
public:
    // Where the user's temporary folder comes from; tests give their own.
    struct TemporaryRoots {
        std::optional<std::string> tmpdir; // $TMPDIR; ignored when empty
        std::string system = "/tmp";       // holds the per-user folder when there is no $TMPDIR

        static TemporaryRoots fromEnvironment();
    };

    explicit PosixFileSystem(TemporaryRoots roots = TemporaryRoots::fromEnvironment());

    std::optional<FileError> createDirectories(const std::string& path) override;
    std::optional<FileError> ensurePrivateDirectory(const std::string& path) override;
    Folder userTemporaryDirectory() override;
    // The check of `ensurePrivateDirectory` alone, for a folder that someone else makes: nothing is
    // made or changed.
    static std::optional<FileError> checkPrivateDirectory(const std::string& path);
    std::unique_ptr<Directory> openDirectory(const std::string& path) override;
    bool isWritable(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::optional<std::uint64_t> fileSize(const std::string& path) const override;
    std::variant<std::string, FileError> readFile(const std::string& path,
                                                  std::uint64_t maxBytes) const override;
    std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) override;
    std::optional<FileError> writeNewFile(const std::string& path, std::string_view bytes) override;
    std::optional<FileError> createEmptyFile(const std::string& path) override;
    std::unique_ptr<AppendFile> openAppendFile(const std::string& path) override;
    std::optional<FileError> setPermissions(const std::string& path, std::uint32_t mode) override;
    std::optional<FileError> removeFile(const std::string& path) override;
    std::optional<FileError> moveFile(const std::string& from, const std::string& to) override;
    std::unique_ptr<LockFile> openLockFile(const std::string& path) override;

private:
    const TemporaryRoots roots_;
};

} // namespace kestrio::Platform
