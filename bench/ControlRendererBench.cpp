// Rendering a large control tree as hierarchy text, with the default budgets and without any, on trees of
// about 1,000, 10,000 and 100,000 nodes and on a chain 1,000 levels deep; and the tree's parent links.
#include "KestrioMCPCore/Control/ControlRenderer.h"
#include "KestrioMCPCore/Control/ControlTree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace kestrio;

namespace {

// Each node() call hands out the next sequential ref, "e1", "e2" and so on, so refs are unique
// within one builder's tree; count() gives how many were made, since next_ starts at 1.
class TreeBuilder {
public:
    ControlNode node(std::string type, std::optional<std::string> label = std::nullopt) {
        ControlNode made;
        made.ref = "e" + std::to_string(next_++);
        // role is copied from type before type is moved into made.type; in the other order role
        // would receive a moved-from string.
        made.role = type;
        made.type = std::move(type);
        made.label = std::move(label);
        return made;
    }
    std::int64_t count() const { return next_ - 1; }

private:
    std::int64_t next_ = 1;
};

// A file-browser-like app: a menu bar, a toolbar, a sidebar outline and a table of `rows` rows with a
// name, a kind, a size slider-ish value and a checkbox per row; some labels non-ASCII, some long.
ControlNode browserApp(int rows) {
    // One builder per tree, so each tree's refs start again at e1.
    TreeBuilder b;
    ControlNode app = b.node("application", "Files");
    app.states = {"frontmost"};
    ControlNode menuBar = b.node("menuBar");
    for (const char* title : {"Apple", "Files", "Edit", "View", "Go", "Window", "Help"}) {
        ControlNode menu = b.node("menuBarItem", title);
        menu.actions = {"press", "menu"};
        // Each menu title reports an unknown hidden count instead of a number.
        menu.hidden = HiddenCount::unknown();
        menuBar.children.push_back(std::move(menu));
    }
    ControlNode window = b.node("window", "Documents — Files");
    window.identifier = "main-window";
    window.states = {"focused", "main"};
    window.actions = {"raise"};
    ControlNode toolbar = b.node("toolbar");
    for (const char* title : {"Back", "Forward", "View", "Share", "Tags"}) {
        ControlNode button = b.node("button", title);
        button.actions = {"press"};
        toolbar.children.push_back(std::move(button));
    }
    ControlNode search = b.node("searchField", "Search");
    search.placeholder = "Search Documents";
    search.textValue = "";
    search.states = {"editable"};
    search.actions = {"confirm", "cancel"};
    toolbar.children.push_back(std::move(search));

    ControlNode sidebar = b.node("outline", "Sidebar");
    // The sidebar reports 12 rows, which matches the 12 rows built below.
    sidebar.rowCount = 12;
    for (int i = 0; i < 12; ++i) {
        ControlNode row = b.node("row");
        // Disclosure levels cycle 0, 1, 2 down the sidebar.
        row.disclosureLevel = i % 3;
        // Rows 0, 4 and 8 get a non-ASCII label with an ampersand; the others get "Projects i".
        ControlNode cell = b.node("cell", i % 4 == 0 ? "Résumés & Lettres" : "Projects " + std::to_string(i));
        row.children.push_back(std::move(cell));
        sidebar.children.push_back(std::move(row));
    }

    ControlNode table = b.node("table", "Documents");
    // The table reports twice the rows it actually holds, and the hidden count is built from the
    // difference; with rows = 200 that is a row count of 400 and 200 rows hidden.
    table.rowCount = rows * 2;
    table.columnCount = 4;
    table.columnTitles = std::vector<std::string>{"Name", "Kind", "Size", "Done"};
    table.hidden = HiddenCount::ofDifference(rows * 2, rows);
    for (int i = 0; i < rows; ++i) {
        ControlNode row = b.node("row");
        // Every tenth row, starting at row 0, is selected.
        row.states = i % 10 == 0 ? std::vector<std::string>{"selected"} : std::vector<std::string>{};
        // Every seventh row's label gets a non-ASCII suffix, so its label and textValue differ.
        ControlNode name = b.node("textField", "Quarterly report " + std::to_string(i) +
                                                   (i % 7 == 0 ? " — révisé" : "") + ".pdf");
        name.textValue = "Quarterly report " + std::to_string(i) + ".pdf";
        name.actions = {"confirm"};
        // Odd rows read "PDF document"; even rows get a label that contains double quotes.
        ControlNode kind = b.node("staticText", i % 2 ? "PDF document" : "Plain text \"notes\"");
        ControlNode size = b.node("slider", "Size");
        size.numericValue = 0.5 + i;
        size.minValue = 0;
        size.maxValue = 1e6;
        size.valueDescription = std::to_string(i) + " KB";
        size.actions = {"inc", "dec"};
        ControlNode done = b.node("checkBox", "Done");
        // The checkbox value alternates 0 and 1 by row.
        done.numericValue = i % 2;
        done.actions = {"press"};
        // Rows 0, 13, 26 and so on have a disabled checkbox.
        if (i % 13 == 0) {
            done.states = {"disabled"};
        }
        // The row plus these four cells make the five nodes per table row that rowsFor counts on.
        row.children = {std::move(name), std::move(kind), std::move(size), std::move(done)};
        table.children.push_back(std::move(row));
    }
    window.children = {std::move(toolbar), std::move(sidebar), std::move(table)};
    app.children = {std::move(menuBar), std::move(window)};
    return app;
}

// Five nodes per table row, so `rows` = nodes / 5 gives about that many nodes.
int rowsFor(std::int64_t nodes) {
    // The fixed part of browserApp adds 43 nodes (app, menu bar with 7 items, window, toolbar with
    // 5 buttons and a search field, sidebar with 12 rows and 12 cells, table), so 1,000 becomes
    // 200 rows and 1,043 nodes.
    return static_cast<int>(nodes / 5);
}

void BM_RenderWithDefaultBudgets(benchmark::State& state) {
    const ControlNode tree = browserApp(rowsFor(state.range(0)));
    for (auto _ : state) {
        // The tree is built once outside the loop, so only rendering is timed.
        benchmark::DoNotOptimize(ControlRenderer::render(tree, true, ControlRenderer::defaultMaxLines,
                                                         ControlRenderer::defaultMaxChars));
    }
}
BENCHMARK(BM_RenderWithDefaultBudgets)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Without budgets the whole tree is written: the cost should follow the size of the text.
void renderWithoutBudgets(benchmark::State& state, const ControlNode& tree) {
    // bytes keeps the size of the last render; every iteration renders the same tree, so each size
    // is the same.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ControlRenderer::render(tree, false, std::nullopt, std::nullopt);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["outputBytes"] = static_cast<double>(bytes);
    // Iterations times output size lets the library report throughput in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_RenderWholeTree(benchmark::State& state) {
    renderWithoutBudgets(state, browserApp(rowsFor(state.range(0))));
}
BENCHMARK(BM_RenderWholeTree)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A chain as deep as the indentation goes (and deeper), each node one button.
ControlNode chain(int depth) {
    // The chain is built from the leaf upward, each new group wrapping the previous node; with
    // depth 3 the root is "Level 1" (e3) over "Level 2" (e2) over the button "Leaf" (e1).
    TreeBuilder b;
    ControlNode node = b.node("button", "Leaf");
    for (int i = 1; i < depth; ++i) {
        ControlNode parent = b.node("group", "Level " + std::to_string(depth - i));
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

void BM_RenderDeepChain(benchmark::State& state) {
    renderWithoutBudgets(state, chain(static_cast<int>(state.range(0))));
}
// Depth 2,000 goes twice as deep as the 1,000 case.
BENCHMARK(BM_RenderDeepChain)->Arg(1'000)->Arg(2'000)->Unit(benchmark::kMillisecond);

void BM_ParentLinks(benchmark::State& state) {
    const ControlNode tree = browserApp(rowsFor(state.range(0)));
    for (auto _ : state) {
        // The parent links are computed on a tree of about 10,043 nodes.
        benchmark::DoNotOptimize(ControlTree::parentLinks(tree));
    }
}
BENCHMARK(BM_ParentLinks)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
