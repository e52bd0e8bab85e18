#pragma once

#include "Platform/FileSystem.h"

#include <optional>
#include <string>

namespace kestrio::Platform {

// Files through POSIX calls: every descriptor close-on-exec, links never followed where the contract
// says so, folders walked through descriptors.
class PosixFileSystem final : public FileSystem {
public:
    // Where the user's temporary folder comes from; tests give their own.
    struct TemporaryRoots {
        std::optional<std::string> tmpdir; // $TMPDIR; ignored when empty
        std::string system = "/tmp";       // holds the per-user folder when there is no $TMPDIR

        static TemporaryRoots fromEnvironment();
    };

    explicit PosixFileSystem(TemporaryRoots roots = TemporaryRoots::fromEnvironment());

    Folder userTemporaryDirectory() override;
    std::optional<std::string> ensurePrivateDirectory(const std::string& path) override;
    std::optional<std::string> createDirectories(const std::string& path) override;
    bool isWritable(const std::string& path) override;
    WriteOutcome writeNewFile(const std::string& path, std::string_view bytes) override;
    std::optional<std::string> readRegularFile(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::unique_ptr<Directory> openDirectory(const std::string& path) override;

private:
    const TemporaryRoots roots_;
};

} // namespace kestrio::Platform
