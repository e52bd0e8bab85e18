#pragma once

#include "Platform/FileSystem.h"
#include "Platform/Posix/PosixFileSystem.h"

#include <string>
#include <variant>

namespace kestrio::TestSupport {

// What fileText answers for a file that cannot be read.
inline constexpr const char* unreadableFile = "<unreadable>";

// The bytes of the file at `path` as `files` reads them (the machine's own files unless given), or
// `unreadableFile`.
inline std::string fileText(const std::string& path,
                            const Platform::FileSystem& files = Platform::PosixFileSystem()) {
    const auto read = files.readFile(path, Platform::FileSystem::anySize);
    return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : unreadableFile;
}

} // namespace kestrio::TestSupport
