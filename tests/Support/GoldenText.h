#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

// Golden texts: long fixed texts that tests compare byte for byte with files under tests/, each in a
// golden/ folder beside the test that reads it.
//
// To take a deliberate change, run the tests with KESTRIO_REGENERATE_GOLDEN=1 in the environment:
// every golden comparison then first writes the text it was given over its file (and passes), and
// `git diff` shows what changed, to be read before it is committed.
namespace kestrio::TestSupport {

// The exact bytes of a golden file, by its path under tests/ (for example
// "KestrioMCPCore/Control/golden/legend.txt"); empty when the file cannot be read, which fails any
// comparison with a real text.
inline std::string goldenText(std::string_view pathUnderTests) {
    // Appended in place: GCC 12 warns falsely (-Warray-bounds) on the chained operator+ once inlined.
    std::string path(KESTRIO_TEST_SOURCE_DIR);
    path.append("/").append(pathUnderTests);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// What a golden test compares `actual` with: the golden file's bytes, after the file was rewritten
// with `actual` when KESTRIO_REGENERATE_GOLDEN=1 is set.
//
//     EXPECT_EQ(text, TestSupport::goldenText("Platform/Simulated/golden/calculator.txt", text));
inline std::string goldenText(std::string_view pathUnderTests, std::string_view actual) {
    const char* regenerate = std::getenv("KESTRIO_REGENERATE_GOLDEN");
    if (regenerate != nullptr && std::string_view(regenerate) == "1") {
        std::filesystem::path path(KESTRIO_TEST_SOURCE_DIR);
        path /= pathUnderTests;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        std::cout << "regenerated " << path.string() << "\n";
    }
    return goldenText(pathUnderTests);
}

} // namespace kestrio::TestSupport
