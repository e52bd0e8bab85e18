#pragma once

#include "ControlApp/DebugEvent.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;

namespace kestrio {

// One reported MCP call in the monitor: a header line (time, client, session) and the call and its
// response, each on one line cut in the middle; a click anywhere on the row shows them whole (JSON
// pretty-printed, selectable), and another click folds them again. A folded row is drawn, not made of
// labels, so that hundreds of them are listed at once; only what is on screen is laid out as text.
// Main thread.
class DebugEventRow final : public QWidget {
public:
    static constexpr std::string_view unknownClient = "unknown client";
    static constexpr std::string_view noResponse = "—";

    explicit DebugEventRow(DebugEvent event, QWidget* parent = nullptr);

    const DebugEvent& debugEvent() const { return event_; }
    bool expanded() const { return expanded_; }
    void toggle();
    // The texts the row shows, in order: the chevron, the time, the client, the session tag when
    // there is one, then the call and the response lines (whole; cut to the row's width when folded).
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The time of day of an ISO-8601 timestamp: up to 8 characters after its first "T", or the whole
    // text when it has none.
    static std::string timeOf(std::string_view timestamp);
    // "#" and the first 4 characters of a session's identifier.
    static std::string sessionTag(std::string_view sessionId);
    // A JSON object or array, written indented with its keys sorted; any other text unchanged.
    static std::string prettyPrinted(std::string_view text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A piece of the header line as it is drawn.
    struct Piece {
        QString text;
        QFont font;
        QColor colour;
    };

    void setExpanded(bool expanded);

    const DebugEvent event_;
    bool expanded_ = false;
    std::vector<Piece> header_;
    QString call_;
    QString response_;
    QFont lineFont_;
    int headerHeight_ = 0;
    int lineHeight_ = 0;
    // The two folded lines as last cut, and the width they were cut to.
    std::pair<QString, QString> elided_;
    int elidedWidth_ = -1;
    // The whole call and response while expanded.
    QLabel* wholeCall_ = nullptr;
    QLabel* wholeResponse_ = nullptr;
};

} // namespace kestrio
