/*
 * Resolves symbolic links with weakly_canonical, and falls back to the path as given when
 * resolution reports an error.
 */
#include "ControlApp/ResolvedPath.h"

#include <filesystem>
#include <system_error>

namespace kestrio {

std::string resolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

} // namespace kestrio
