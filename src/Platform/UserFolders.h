#pragma once

#include <optional>
#include <string>

namespace kestrio::Platform {

// The current user's folders for the files programs keep about themselves. Neither is created here.
class UserFolders {
public:
    virtual ~UserFolders() = default;

    // Where programs keep settings and data that should survive restarts.
    virtual std::optional<std::string> applicationSupportDirectory() const = 0;
    // Where programs keep their logs.
    virtual std::optional<std::string> logsDirectory() const = 0;
};

} // namespace kestrio::Platform
