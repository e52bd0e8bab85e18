#pragma once

#include "Platform/ProcessEnvironment.h"

#include <string>

namespace kestrio::testing {

// A process environment whose only fact is the user's home folder; every other user is unknown.
class FixedHomeEnvironment final : public Platform::ProcessEnvironment {
public:
    explicit FixedHomeEnvironment(std::string home) : home_(std::move(home)) {}

    std::optional<std::string> executablePath() const override { return std::nullopt; }
    std::optional<std::string> homeDirectory() const override { return home_; }
    std::optional<std::string> homeDirectoryOf(std::string_view) const override { return std::nullopt; }
    std::optional<double> modificationTime(const std::string&) const override { return std::nullopt; }

private:
    std::string home_;
};

} // namespace kestrio::testing
