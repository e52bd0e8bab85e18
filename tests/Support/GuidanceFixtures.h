/*
 * Builds control trees for tests. Node is a chainable builder around one ControlNode: each setter
 * writes one field and returns the builder, and converting it to ControlNode copies the node out,
 * so nested children lists can be written inline. notesApp assembles one fixed tree this way.
 * joinedLines joins lines of expected text with newlines.
 */
#pragma once

#include "KestrioMCPCore/Control/ControlNode.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// A control-tree node built field by field. The role word defaults to the type word, as the walker
// gives it for every element without a subrole.
class Node {
public:
    // Role is copied from type before type is moved, since the moved-from string would otherwise
    // be what role receives.
    Node(std::string ref, std::string type) {
        node_.ref = std::move(ref);
        node_.role = type;
        node_.type = std::move(type);
    }

    // The comma operator assigns and then yields *this. Each call replaces the field, so calling
    // label twice keeps only the second text.
    Node& role(std::string word) { return node_.role = std::move(word), *this; }
    // The node is left with no role at all, rather than with an empty role word.
    Node& noRole() { return node_.role.reset(), *this; }
    Node& label(std::string text) { return node_.label = std::move(text), *this; }
    Node& placeholder(std::string text) { return node_.placeholder = std::move(text), *this; }
    Node& text(std::string value) { return node_.textValue = std::move(value), *this; }
    Node& states(std::vector<std::string> words) { return node_.states = std::move(words), *this; }
    Node& actions(std::vector<std::string> labels) { return node_.actions = std::move(labels), *this; }
    Node& hidden(HiddenCount count) { return node_.hidden = count, *this; }
    // children replaces any earlier list, whereas child appends. Calling children after child
    // drops what child added.
    Node& children(std::initializer_list<ControlNode> nodes) { return node_.children = nodes, *this; }
    Node& child(ControlNode node) { return node_.children.push_back(std::move(node)), *this; }

    // The conversion copies, so the same builder can be converted again or changed afterwards.
    operator ControlNode() const { return node_; }

private:
    ControlNode node_;
};

// A notes app with every feature the summary and its guidance show: an active two-line window with
// duplicate, unnamed, qualified and quoted controls and collapsed containers, a second window holding a
// device screen, and a menu bar with an "Apple" menu and an unlabelled item.
inline ControlNode notesApp() {
    // Some nodes here have the same label, such as e4 and e15 ("New Note"). e13 and e16 have no
    // label, e7 has an empty text value, and e6's role differs from its type. The refs skip some
    // numbers, for example e17 and e19.
    return Node("e1", "application")
        .label("Notes")
        .children({
            Node("e2", "window")
                .label("Groceries\nShared")
                .states({"focused", "main"})
                .children({
                    Node("e3", "toolbar")
                        .children({
                            Node("e4", "button").label("New Note").actions({"press"}),
                            Node("e5", "button").label("Share").actions({"press", "menu"}),
                            Node("e6", "closeButton").role("button").label("Close").actions({"press"}),
                        }),
                    Node("e7", "searchField").placeholder("Search").text(""),
                    Node("e8", "textArea").label("Body").text("- eggs\n- \"fresh\" milk"),
                    Node("e9", "list")
                        .label("Notes")
                        .hidden(HiddenCount::known(12))
                        .children({
                            Node("e10", "row").label("Groceries").actions({"press"}),
                            Node("e11", "row").actions({"press"}),
                        }),
                    Node("e12", "staticText").label("3 notes"),
                    Node("e13", "staticText"),
                    Node("e14", "slider").label("Font size").actions({"inc", "dec"}),
                    Node("e15", "button").label("New Note").actions({"press"}),
                    Node("e16", "button").actions({"press"}),
                    Node("e18", "outline").label("Folders").hidden(HiddenCount::unknown()),
                }),
            Node("e20", "window")
                .label("Preferences")
                .children({
                    Node("e21", "iOSContentGroup").label("iPhone"),
                }),
            Node("e30", "menuBar")
                .children({
                    Node("e31", "menuBarItem").label("Apple"),
                    Node("e32", "menuBarItem").label("File"),
                    Node("e33", "menuBarItem"),
                    Node("e34", "menuBarItem").label("Edit"),
                }),
        });
}

// An empty vector yields an empty string, and there is no trailing newline.
inline std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A newline goes before every line but the first, so {"a", "b"} becomes "a\nb".
        out.append(i == 0 ? "" : "\n").append(lines[i]);
    }
    return out;
}

} // namespace kestrio::TestSupport
