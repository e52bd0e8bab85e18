#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace kestrio::TestSupport {

// The exact bytes of a golden file, by its path under tests/ (for example
// "KestrioMCPCore/golden/legend.txt"); empty when the file cannot be read, which fails any comparison
// with a real text.
inline std::string goldenText(std::string_view pathUnderTests) {
    // Appended in place: GCC 12 warns falsely (-Warray-bounds) on the chained operator+ once inlined.
    std::string path(KESTRIO_TEST_SOURCE_DIR);
    path.append("/").append(pathUnderTests);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace kestrio::TestSupport
