#pragma once

#include <string_view>

namespace kestrio::OperandSyntax {

// True when the text has a ":" and the part before the first one is a scheme: not empty, beginning
// with a letter, then only letters, numbers, "+", "." and "-" (letters and numbers in the Unicode
// sense). Nothing after the colon is examined.
bool looksLikeURL(std::string_view text);

} // namespace kestrio::OperandSyntax
