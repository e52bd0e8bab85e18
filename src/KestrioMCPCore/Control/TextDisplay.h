#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the control-tree renderer, element lines, summaries and diffs cut and quote texts. The limits
// below are for labels and values; the renderer passes shorter ones for some fields, and other texts
// shorten by rules of their own (the app projection's). Limits count user-perceived characters.
namespace kestrio::TextDisplay {

inline constexpr std::size_t labelLimit = 120;
inline constexpr std::size_t valueLimit = 500;
// What stands for the part of a text that was cut.
inline constexpr std::string_view ellipsis = "…";

// Safe between double quotes (the caller's): line breaks as spaces, cut to `limit` with "…", then
// backslashes and double quotes escaped (so the result may be longer than the limit).
std::string quoted(std::string_view text, std::size_t limit);
// The same, appended to `out` (renderers build long texts without a string per part).
void appendQuoted(std::string& out, std::string_view text, std::size_t limit);

struct Truncation {
    std::string text;
    bool wasTruncated = false;
    friend bool operator==(const Truncation&, const Truncation&) = default;
};

// The text, or its first `limit` characters; no ellipsis, nothing escaped.
Truncation truncated(std::string_view text, std::size_t limit);

} // namespace kestrio::TextDisplay
