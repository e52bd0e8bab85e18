#pragma once

#include "Platform/ProcessEnvironment.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio::TestSupport {

// A process environment whose executable, its modification time and version and the users' home
// folders a test decides; every user not in `homesOf` is unknown.
class FakeProcessEnvironment final : public Platform::ProcessEnvironment {
public:
    std::optional<std::string> path;
    std::optional<double> modified;
    std::optional<Platform::FileVersion> version;
    std::optional<std::string> home;
    std::map<std::string, std::string, std::less<>> homesOf;

    std::optional<std::string> executablePath() const override { return path; }
    std::optional<std::string> homeDirectory() const override { return home; }
    std::optional<std::string> homeDirectoryOf(std::string_view user) const override {
        const auto found = homesOf.find(user);
        if (found == homesOf.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::optional<double> modificationTime(const std::string&) const override { return modified; }
    std::optional<Platform::FileVersion> fileVersion(const std::string&) const override { return version; }
};

} // namespace kestrio::TestSupport
