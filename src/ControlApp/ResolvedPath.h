#pragma once

#include <string>

namespace kestrio {

// `path` with every symbolic link in it resolved, as far as the path exists; the rest as given.
std::string resolvedPath(const std::string& path);

} // namespace kestrio
