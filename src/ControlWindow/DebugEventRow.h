#pragma once

#include "ControlApp/DebugEvent.h"

#include <QFrame>

#include <string>
#include <string_view>

class QLabel;

namespace kestrio {

class ElidedLabel;

// One reported MCP call in the monitor: a header line (time, client, session) and the call and its
// response, each on one line; a click anywhere on the row shows them whole, JSON pretty-printed, and
// another click folds them again. Main thread.
class DebugEventRow final : public QFrame {
public:
    static constexpr std::string_view unknownClient = "unknown client";
    static constexpr std::string_view noResponse = "—";

    explicit DebugEventRow(DebugEvent event, QWidget* parent = nullptr);

    const DebugEvent& event() const { return event_; }
    bool expanded() const { return expanded_; }
    void toggle();

    // The time of day of an ISO-8601 timestamp: up to 8 characters after its first "T", or the whole
    // text when it has none.
    static std::string timeOf(std::string_view timestamp);
    // "#" and the first 4 characters of a session's identifier.
    static std::string sessionTag(std::string_view sessionId);
    // A JSON object or array, written indented with its keys sorted; any other text unchanged.
    static std::string prettyPrinted(std::string_view text);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExpanded(bool expanded);

    const DebugEvent event_;
    bool expanded_ = false;
    QLabel* chevron_ = nullptr;
    ElidedLabel* call_ = nullptr;
    ElidedLabel* response_ = nullptr;
};

} // namespace kestrio
