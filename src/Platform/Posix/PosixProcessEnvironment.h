#pragma once

#include "Platform/ProcessEnvironment.h"

#include <mutex>

namespace kestrio::Platform {

// This process on this machine: /proc/self/exe, $HOME or the password database, stat(2).
class PosixProcessEnvironment final : public ProcessEnvironment {
public:
    std::optional<std::string> executablePath() const override;
    std::optional<std::string> homeDirectory() const override;
    std::optional<std::string> homeDirectoryOf(std::string_view userName) const override;
    std::optional<double> modificationTime(const std::string& path) const override;
    std::optional<FileVersion> fileVersion(const std::string& path) const override;
};

} // namespace kestrio::Platform
