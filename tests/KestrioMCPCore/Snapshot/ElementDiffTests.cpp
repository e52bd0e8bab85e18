/*
 * Tests for the hint an ElementDiff gives when some children could not be read, and for the JSON
 * text ElementDiffJSON and JSONText write from a diff.
 */
#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "KestrioMCPCore/Snapshot/ElementDiffJSON.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <gtest/gtest.h>

using namespace kestrio;

namespace {

// Returns "e1" to "eN" in order, and an empty list for zero.
std::vector<std::string> refs(int count) {
    std::vector<std::string> named;
    for (int number = 1; number <= count; ++number) {
        named.push_back("e" + std::to_string(number));
    }
    return named;
}

} // namespace

// Up to ten references are joined with ", ". Beyond that, the rest are only counted: 13 gives e1
// to e10 and then "and 3 more". With none unread there is no hint at all.
TEST(ElementDiff, TheUnreadHintNamesWhatDidNotAnswerUpToTenAndCountsTheRest) {
    struct Case {
        int unread;
        std::optional<std::string> hint;
    };
    const std::string end = ": removals and changes there are suppressed — retry once they answer";
    const Case cases[] = {
        {0, std::nullopt},
        {1, "no answer for the children of e1" + end},
        {10, "no answer for the children of e1, e2, e3, e4, e5, e6, e7, e8, e9, e10" + end},
        {13, "no answer for the children of e1, e2, e3, e4, e5, e6, e7, e8, e9, e10 and 3 more" + end},
    };
    for (const Case& c : cases) {
        // Only unreadBelow is set, so the three lists stay empty.
        const ElementDiff diff{.unreadBelow = refs(c.unread)};
        EXPECT_EQ(diff.unreadHint(), c.hint) << c.unread;
        // Nothing went unread is still no change.
        EXPECT_TRUE(diff.isEmpty()) << c.unread;
    }
}

// Every tool that answers with a diff writes this text: the lists always, in the diff's order, and the
// hint only when something went unread.
TEST(ElementDiff, ItsJSONKeepsTheListsInOrderAndAddsTheHintOnlyForWhatWentUnread) {
    // Object keys come out in alphabetical order, with "hint" between "changed" and "removed". The
    // list entries keep the diff's own order, so "e9" stays before "e3".
    struct Case {
        ElementDiff diff;
        std::string text;
    };
    const Case cases[] = {
        {{}, R"({
  "added" : [],
  "changed" : [],
  "removed" : []
})"},
        {{.added = {R"(e9 AXButton "OK")", "e3 AXRow"},
          .removed = {"e7", "e2"},
          .changed = {{"e5", R"(value:"0")", R"(value:"7")"}},
          .unreadBelow = {"e4"}},
         R"({
  "added" : [
    "e9 AXButton \"OK\"",
    "e3 AXRow"
  ],
  "changed" : [
    {
      "now" : "value:\"7\"",
      "ref" : "e5",
      "was" : "value:\"0\""
    }
  ],
  "hint" : "no answer for the children of e4: removals and changes there are suppressed — retry once they answer",
  "removed" : [
    "e7",
    "e2"
  ]
})"},
    };
    // The JSON value is built first and then written as text.
    for (const Case& c : cases) {
        EXPECT_EQ(JSONText::from(ElementDiffJSON::from(c.diff)), c.text);
    }
}
