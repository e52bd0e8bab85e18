#include "KestrioMCPCore/Open/OperandSyntax.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(OperandSyntax, SchemeBeforeTheFirstColon) {
    const std::pair<const char*, bool> cases[] = {
        {"mailto:someone@example.com", true},
        {"x-custom+v1.2:anything at all", true},
        {"C:/Windows", true},
        {"a:b:c", true},
        {"\xC3\xA9t\xC3\xA9:x", true}, // letters beyond ASCII
        {"e\xCC\x81x:y", true},        // a letter with a combining accent
        {"\xD9\xA3x:y", false},        // a digit first, even a non-ASCII one
        {"x\xD9\xA3:y", true},         // a non-ASCII digit later
        {"1abc:x", false},
        {"a_b:x", false},
        {"ab c:x", false},
        {":x", false},
        {"https//missing-colon", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(OperandSyntax::looksLikeURL(text), expected);
    }
}

} // namespace
} // namespace kestrio
