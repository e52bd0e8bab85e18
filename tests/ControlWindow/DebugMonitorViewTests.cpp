/*
 * Tests the debug monitor inside the control window and the DebugEventRow that shows one event.
 * MonitorRig shows the window, turns monitoring on and confirms it on the host's behalf. It then
 * pushes events through the newest host connection's sink, and rows() collects the visible rows in
 * layout order. The tests cover the switches that wait for the host's confirmation, the line shown
 * without events, the newest-ten limit with its show-more button, and expanding a row. They also
 * cover the row's static helpers for time, session tag and pretty-printing.
 */
#include "ControlWindow/DebugEventRow.h"
#include "ControlWindow/DebugMonitorView.h"

#include "WindowRig.h"

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using TestSupport::WindowRig;

// The window with its monitor on, and the host's sink for events.
struct MonitorRig : WindowRig {
    // Looked up while the rig is built; the WindowRig base is already constructed, so the window
    // exists.
    QAbstractButton* monitorSwitch = button("Monitor MCP calls");

    MonitorRig() {
        window->resize(600, 800);
        window->show();
        // The click only asks the host; the reply below confirms monitoring.
        monitorSwitch->click();
        host().messages.back().replyBool(true);
        // Delivers the host's reply on the main thread, after which monitoring is on.
        mainThread.runPending();
    }
    // Sends count events numbered from `from`; for example send(3, 2) sends calls with n = 2, 3
    // and 4.
    void send(int count, int from = 1) {
        for (int number = from; number < from + count; ++number) {
            // Each event's call is a JSON string escaped inside the event JSON, so the row's call
            // reads {"n":N,"a":[1]}.
            hosts.connections.back()->sink->debugEvent(
                R"({"call":"{\"n\":)" + std::to_string(number) +
                R"(,\"a\":[1]}","timestamp":"2025-01-02T03:04:05.678Z"})");
        }
        // Runs the queued main-thread work so the view takes the events in.
        mainThread.runPending();
    }
    std::vector<DebugEventRow*> rows() const {
        std::vector<DebugEventRow*> shownRows;
        // Without a meta-object of its own, a row is told apart from the other frames by its C++ type.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            auto* row = dynamic_cast<DebugEventRow*>(widget);
            if (row != nullptr && shown(row)) {
                shownRows.push_back(row);
            }
        }
        // In the order of the list's layout (their places on screen follow at the next layout pass).
        const auto place = [](DebugEventRow* row) { return row->parentWidget()->layout()->indexOf(row); };
        // Sorted by layout index, so front() is the first row in the list.
        std::sort(shownRows.begin(), shownRows.end(), [&](auto* a, auto* b) { return place(a) < place(b); });
        return shownRows;
    }
};

TEST(DebugMonitorView, TheSwitchesAskTheModelAndShowOnlyWhatItHolds) {
    WindowRig rig;
    QAbstractButton* monitor = rig.button("Monitor MCP calls");
    QAbstractButton* bodies = rig.button("Log full request/response bodies to kestrio.log");
    EXPECT_NE(
        rig.label("Bodies can include typed text and clipboard contents. Applies immediately to the host and "
                  "to running agent sessions (unless a session was launched with an explicit "
                  "KESTRIO_LOG_BODIES override)."),
        nullptr);

    monitor->click();
    EXPECT_FALSE(monitor->isChecked()); // on only once the host confirms
    // The argument "1" asks the host to start monitoring.
    EXPECT_EQ(rig.host().messages.back().argument, "1");
    rig.host().messages.back().replyBool(true);
    rig.mainThread.runPending();
    EXPECT_TRUE(monitor->isChecked());
    monitor->click();
    // Turning it off takes effect without waiting for the host, and the request carries "0".
    EXPECT_FALSE(monitor->isChecked());
    EXPECT_EQ(rig.host().messages.back().argument, "0");

    bodies->click();
    EXPECT_FALSE(bodies->isChecked());
    EXPECT_EQ(rig.host().messages.back().selector, "setBodyLogging");
    EXPECT_EQ(rig.host().messages.back().argument, "1");
    // answer replies "1" to the latest setBodyLogging request, after which the switch shows
    // checked.
    rig.answer("setBodyLogging", "1");
    EXPECT_TRUE(bodies->isChecked());
}

TEST(DebugMonitorView, WithoutEventsOneLineSaysWhetherItIsWaiting) {
    WindowRig rig;
    // With monitoring off and no events, the single line reads Off.
    EXPECT_TRUE(rig.shown(rig.label("Off")));
    rig.model->startDebugMonitoring();
    rig.host().messages.back().replyBool(true);
    rig.mainThread.runPending();
    EXPECT_TRUE(rig.shown(rig.label("Monitoring — waiting for calls…")));
}

TEST(DebugMonitorView, ListsTheNewestTenAndTheButtonForTheRest) {
    struct Case {
        int events;
        const char* button; // none when null
    };
    // 10 events fit with no button; 11 and 500 leave 1 and 490 beyond the newest ten.
    for (const auto& test :
         {Case{10, nullptr}, Case{11, "Show more (1 earlier)"}, Case{500, "Show more (490 earlier)"}}) {
        SCOPED_TRACE(test.events);
        MonitorRig rig;
        rig.send(test.events);
        EXPECT_FALSE(rig.shown(rig.label("Monitoring — waiting for calls…")));
        const auto rows = rig.rows();
        ASSERT_EQ(rows.size(), 10u);
        // The first row is the newest event, numbered with the event count.
        EXPECT_EQ(rows.front()->debugEvent().call, R"({"n":)" + std::to_string(test.events) + R"(,"a":[1]})");
        QPushButton* more = nullptr;
        for (QPushButton* candidate : rig.window->findChildren<QPushButton*>()) {
            if (candidate->text().startsWith("Show")) {
                more = candidate;
            }
        }
        ASSERT_NE(more, nullptr);
        // With exactly ten events the button exists but stays hidden.
        if (test.button == nullptr) {
            EXPECT_FALSE(rig.shown(more));
            continue;
        }
        ASSERT_TRUE(rig.shown(more));
        EXPECT_EQ(more->text().toStdString(), test.button);
        more->click();
        EXPECT_EQ(more->text(), "Show fewer");
        // Show more lists every event, with the oldest, n = 1, last.
        EXPECT_EQ(rig.rows().size(), static_cast<std::size_t>(test.events));
        EXPECT_EQ(rig.rows().back()->debugEvent().call, R"({"n":1,"a":[1]})");
        more->click();
        // Show fewer goes back to the newest ten.
        EXPECT_EQ(rig.rows().size(), 10u);
    }
}

TEST(DebugMonitorView, AClickAnywhereOnARowExpandsItAndItStaysSoWhileListed) {
    MonitorRig rig;
    rig.send(1);
    DebugEventRow* row = rig.rows().at(0);
    const QString call = R"({"n":1,"a":[1]})";
    // A folded row reads: arrow, time, client, call, and a dash for no response.
    EXPECT_EQ(row->texts(), QStringList({"›", "03:04:05", "unknown client", call, "—"}));

    // The empty space right of the header line.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, 4));
    EXPECT_TRUE(row->expanded());
    const QString pretty = QString::fromStdString(DebugEventRow::prettyPrinted(call.toStdString()));
    // Expanded, the arrow turns and the call is shown pretty-printed.
    EXPECT_EQ(row->texts(), QStringList({"⌄", "03:04:05", "unknown client", pretty, "—"}));
    rig.send(1, 2);
    EXPECT_TRUE(row->expanded());
    // The new event goes above, moving the row to index 1, and the row keeps its expanded state.
    ASSERT_EQ(rig.rows().at(1), row);

    // A click on a whole line folds it again, once.
    QLabel* whole = rig.label(pretty.toStdString());
    ASSERT_NE(whole, nullptr);
    QTest::mouseClick(whole, Qt::LeftButton, {}, QPoint(2, 2));
    // Processes pending events so the click's effect is applied before the check.
    QApplication::processEvents();
    EXPECT_FALSE(row->expanded());
    // Folded again, the pretty-printed text no longer appears in the window.
    EXPECT_EQ(rig.label(pretty.toStdString()), nullptr);
}

TEST(DebugEventRow, TimeSessionTagAndPrettyPrinting) {
    const std::vector<std::pair<std::string, std::string>> times = {
        {"2025-01-02T03:04:05.678Z", "03:04:05"}, {"no time", "no time"}, {"2025T03:4", "03:4"}, {"", ""}};
    for (const auto& [timestamp, time] : times) {
        // The cases show the time taken from what follows the T; a string with no T comes back
        // unchanged.
        EXPECT_EQ(DebugEventRow::timeOf(timestamp), time) << timestamp;
    }
    EXPECT_EQ(DebugEventRow::sessionTag("ab"), "#ab");
    // The tag is # followed by at most the first four characters of the session id.
    EXPECT_EQ(DebugEventRow::sessionTag("0f3c9a2e-1234"), "#0f3c");

    EXPECT_EQ(DebugEventRow::prettyPrinted(R"({"b":1,"a":{"d":[true],"c":null}})"),
              "{\n  \"a\" : {\n    \"c\" : null,\n    \"d\" : [\n      true\n    ]\n  },\n  \"b\" : 1\n}");
    for (const char* unchanged : {"not json", "42", "\"text\"", "true", "null", "{broken"}) {
        // Text that is not valid JSON, or is a bare scalar, comes back unchanged.
        EXPECT_EQ(DebugEventRow::prettyPrinted(unchanged), unchanged);
    }
}

TEST(DebugEventRow, HeaderShowsTheClientAndTheSessionWhenKnown) {
    // A row is a widget, so the application must exist before one is built.
    TestSupport::windowApplication();
    DebugEvent event{1,   "2025-01-02T03:04:05Z", std::string("0f3c9a2e"), std::string("claude-code"),
                     "c", std::string("r")};
    // With client and session set, the header adds the #0f3c tag, and the response takes the place
    // of the dash.
    EXPECT_EQ(DebugEventRow(event).texts(), QStringList({"›", "03:04:05", "claude-code", "#0f3c", "c", "r"}));
    event.client = "";
    event.sessionId = "";
    event.response.reset();
    // An empty client and session fall back to unknown client with no tag, and a missing response
    // shows a dash.
    EXPECT_EQ(DebugEventRow(event).texts(), QStringList({"›", "03:04:05", "unknown client", "c", "—"}));
}

} // namespace
} // namespace kestrio
