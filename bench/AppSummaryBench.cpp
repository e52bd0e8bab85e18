// Summarising a large app: projecting its control tree into the app summary and writing the summary
// text (with the guidance the app tool adds), on trees of about 1,000, 10,000 and 100,000 nodes.
#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/Guidance/AppRenderer.h"
#include "KestrioMCPCore/Guidance/Guidance.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kestrio;

namespace {

class TreeBuilder {
public:
    ControlNode node(std::string type, std::optional<std::string> label = std::nullopt) {
        ControlNode made;
        made.ref = "e" + std::to_string(next_++);
        made.role = type;
        made.type = std::move(type);
        made.label = std::move(label);
        ++count_;
        return made;
    }
    std::int64_t count() const { return count_; }

private:
    std::int64_t next_ = 1;
    std::int64_t count_ = 0;
};

// A mail-like app: a menu bar, two inactive windows and an active one with a toolbar, a search field, a
// sidebar outline and a message table of `rows` rows (a sender, a subject, a date, a flag button and a
// read checkbox per row), some labels non-ASCII, some repeated, some missing.
ControlNode mailApp(int rows, std::int64_t* nodeCount) {
    TreeBuilder b;
    ControlNode app = b.node("application", "Mail");

    ControlNode menuBar = b.node("menuBar");
    for (const char* title :
         {"Apple", "Mail", "File", "Edit", "View", "Mailbox", "Message", "Format", "Window", "Help"}) {
        ControlNode item = b.node("menuBarItem", title);
        item.hidden = HiddenCount::unknown();
        menuBar.children.push_back(std::move(item));
    }

    ControlNode window = b.node("window", "Inbox — 2,481 messages");
    window.states = {"focused", "main"};
    ControlNode toolbar = b.node("toolbar");
    for (const char* name : {"Get Mail", "New Message", "Archive", "Delete", "Junk", "Reply", "Reply All",
                             "Forward", "Flag", "Mute"}) {
        ControlNode button = b.node("button", name);
        button.actions = {"press"};
        toolbar.children.push_back(std::move(button));
    }
    ControlNode search = b.node("searchField");
    search.placeholder = "Search";
    search.textValue = "";
    toolbar.children.push_back(std::move(search));
    window.children.push_back(std::move(toolbar));

    ControlNode sidebar = b.node("outline", "Mailboxes");
    for (int i = 0; i < 40; ++i) {
        ControlNode row = b.node("row");
        row.actions = {"press"};
        row.children.push_back(
            b.node("staticText", "Mailbox " + std::to_string(i) + (i % 3 ? "" : " · Café")));
        sidebar.children.push_back(std::move(row));
    }
    sidebar.hidden = HiddenCount::known(12);
    window.children.push_back(std::move(sidebar));

    ControlNode table = b.node("table", "Messages");
    table.rowCount = rows + 200;
    table.hidden = HiddenCount::known(200);
    for (int i = 0; i < rows; ++i) {
        ControlNode row = b.node("row");
        row.actions = {"press", "menu"};
        row.children.push_back(b.node("staticText", "Sender " + std::to_string(i % 97)));
        row.children.push_back(b.node("staticText", "Re: Quarterly report " + std::to_string(i) +
                                                        " — numbers for the finance review"));
        ControlNode date =
            b.node("staticText", i % 5 ? std::optional<std::string>("Yesterday") : std::nullopt);
        row.children.push_back(std::move(date));
        ControlNode flag = b.node("button", i % 4 ? std::optional<std::string>("Flag") : std::nullopt);
        flag.actions = {"press"};
        row.children.push_back(std::move(flag));
        ControlNode read = b.node("checkBox", "Read message " + std::to_string(i));
        read.actions = {"press"};
        row.children.push_back(std::move(read));
        table.children.push_back(std::move(row));
    }
    window.children.push_back(std::move(table));

    ControlNode body = b.node("textArea", "Message body");
    body.textValue = "Hi team,\nthe numbers are in. \"Final\" figures attached.\tThanks!";
    window.children.push_back(std::move(body));

    app.children.push_back(std::move(window));
    app.children.push_back(b.node("window", "Drafts"));
    app.children.push_back(b.node("window"));
    app.children.push_back(std::move(menuBar));
    *nodeCount = b.count();
    return app;
}

// Rows per tree size: each row is six nodes, plus about 120 nodes of chrome.
int rowsFor(std::int64_t nodes) {
    return static_cast<int>((nodes - 120) / 6);
}

void BM_ProjectAndRender(benchmark::State& state) {
    std::int64_t nodes = 0;
    const ControlNode tree = mailApp(rowsFor(state.range(0)), &nodes);
    for (auto _ : state) {
        const AppSummary summary =
            AppProjection::project(tree, "Mail", 812, "com.example.mail", std::nullopt);
        std::string text = AppRenderer::render(summary);
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ProjectAndRender)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// What the app tool does in all: the summary text plus its guidance lines, pending content included.
void BM_SummaryWithGuidance(benchmark::State& state) {
    std::int64_t nodes = 0;
    const ControlNode tree = mailApp(rowsFor(state.range(0)), &nodes);
    for (auto _ : state) {
        const AppSummary summary =
            AppProjection::project(tree, "Mail", 812, "com.example.mail", std::nullopt);
        std::string text = AppRenderer::render(summary);
        for (const std::string& line : Guidance::forAppSummary(summary, Guidance::pendingContent(tree))) {
            text.append("\n").append(line);
        }
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_SummaryWithGuidance)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
