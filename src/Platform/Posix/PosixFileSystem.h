#pragma once

#include "Platform/FileSystem.h"

namespace kestrio::Platform {

// The machine's own files through the system calls, every descriptor opened O_CLOEXEC.
class PosixFileSystem final : public FileSystem {
public:
    std::optional<FileError> createDirectories(const std::string& path) override;
    bool fileExists(const std::string& path) const override;
    std::optional<std::uint64_t> fileSize(const std::string& path) const override;
    std::variant<std::string, FileError> readFile(const std::string& path) const override;
    std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes) override;
    std::optional<FileError> createEmptyFile(const std::string& path) override;
    std::optional<FileError> appendToFile(const std::string& path, std::string_view bytes) override;
    std::optional<FileError> setPermissions(const std::string& path, std::uint32_t mode) override;
    std::optional<FileError> removeFile(const std::string& path) override;
    std::optional<FileError> moveFile(const std::string& from, const std::string& to) override;
    std::unique_ptr<LockFile> openLockFile(const std::string& path) override;
};

} // namespace kestrio::Platform
