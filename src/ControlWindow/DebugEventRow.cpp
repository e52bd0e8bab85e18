/*
 * Draws one debug event as a row that folds and unfolds on click. The header (chevron, time,
 * client, session tag) is painted by hand from a list of pieces in both states. When folded, the
 * call and the response are painted on one line each, cut in the middle to the row's width and
 * cached until the width changes. When unfolded, a layout of two selectable, wrapping labels with
 * pretty-printed JSON takes their place below the header. A left click on the row, or on an
 * unfolded label without selecting text, toggles it.
 */
#include "ControlWindow/DebugEventRow.h"

#include "ControlWindow/TextStyle.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Text/Text.h"
#include "Json/Json.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrio {

using TextStyle::qText;

namespace {

// The platform's chevron symbols, pointing down while expanded and right while collapsed.
constexpr const char* chevronDown = "⌄";
constexpr const char* chevronRight = "›";
// The part after 'T' is cut to eight graphemes, so "12:34:56.789Z" shows as "12:34:56".
constexpr std::size_t timeLength = 8;
constexpr std::size_t sessionTagLength = 4;
constexpr int headerSpacing = 6;
constexpr int lineSpacing = 1;

// `text` on one line cut in the middle to `width`. Shaping the whole of a long text costs far more
// than the line it ends as: only as many characters from each end as the widest line could show
// take part.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width) {
    // How many characters from each end could still fill the width if each were half the average
    // width. For example, width 300 with an average of 6 gives 300 / 3 + 1 = 101, so a text over
    // 202 characters is cut to its first and last 101 before eliding.
    const qsizetype keep = std::max(width, 1) / std::max(metrics.averageCharWidth() / 2, 1) + 1;
    const bool cut = text.size() > 2 * keep;
    QString line = cut ? text.left(keep) + text.right(keep) : text;
    // Line breaks become spaces, so the call or response stays on one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QString elided = metrics.elidedText(line, Qt::ElideMiddle, std::max(width, 1));
    // Both ends fitting means only that the middle was left out: the line is still cut.
    if (cut && elided == line) {
        elided = metrics.elidedText(line.left(line.size() - 1), Qt::ElideMiddle, std::max(width, 1));
    }
    return elided;
}

} // namespace

std::string DebugEventRow::timeOf(std::string_view timestamp) {
    const auto t = timestamp.find('T');
    if (t == std::string_view::npos) {
        return std::string(timestamp);
    }
    return std::string(Text::graphemePrefix(timestamp.substr(t + 1), timeLength));
}

std::string DebugEventRow::sessionTag(std::string_view sessionId) {
    // The session's first four graphemes after "#", so "abcdef" gives "#abcd".
    return "#" + std::string(Text::graphemePrefix(sessionId, sessionTagLength));
}

std::string DebugEventRow::prettyPrinted(std::string_view text) {
    const auto parsed = Json::parseContainer(text);
    // Text that does not parse as a JSON container is shown as given.
    return parsed ? JSONText::from(*parsed) : std::string(text);
}

DebugEventRow::DebugEventRow(DebugEvent event, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), call_(qText(event_.call)),
      response_(qText(event_.response ? *event_.response : noResponse)),
      lineFont_(TextStyle::font(TextStyle::Size::caption2, true)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QFont caption2 = TextStyle::font(TextStyle::Size::caption2);
    const QColor secondary = TextStyle::colour(TextStyle::Colour::secondary);
    const QColor tertiary = TextStyle::colour(TextStyle::Colour::tertiary);
    header_.push_back({chevronRight, caption2, secondary});
    header_.push_back({qText(timeOf(event_.timestamp)), caption2, secondary});
    // An absent or empty client shows the unknown-client text in the tertiary colour; the session
    // tag is added only when there is a session id.
    if (event_.client && !event_.client->empty()) {
        QFont semibold = caption2;
        semibold.setWeight(QFont::DemiBold);
        header_.push_back({qText(*event_.client), semibold, TextStyle::colour(TextStyle::Colour::accent)});
    } else {
        header_.push_back({qText(unknownClient), caption2, tertiary});
    }
    if (event_.sessionId && !event_.sessionId->empty()) {
        header_.push_back({qText(sessionTag(*event_.sessionId)), lineFont_, tertiary});
    }
    for (const Piece& piece : header_) {
        headerHeight_ = std::max(headerHeight_, QFontMetrics(piece.font).height());
    }
    lineHeight_ = QFontMetrics(lineFont_).height();
}

// The texts as the row holds them: when folded, the whole call and response rather than the cut
// lines that are painted.
QStringList DebugEventRow::texts() const {
    QStringList shown;
    for (const Piece& piece : header_) {
        shown << piece.text;
    }
    if (expanded_) {
        shown << wholeCall_->text() << wholeResponse_->text();
    } else {
        shown << call_ << response_;
    }
    return shown;
}

QSize DebugEventRow::sizeHint() const {
    if (expanded_) {
        return QWidget::sizeHint();
    }
    // When folded, the size is the header plus two lines, each after one pixel of spacing; the
    // width is 0, as the row takes whatever width its layout gives it.
    return {0, headerHeight_ + 2 * (lineSpacing + lineHeight_)};
}

QSize DebugEventRow::minimumSizeHint() const {
    return expanded_ ? QWidget::minimumSizeHint() : sizeHint();
}

void DebugEventRow::toggle() {
    setExpanded(!expanded_);
}

void DebugEventRow::setExpanded(bool expanded) {
    expanded_ = expanded;
    header_.front().text = expanded ? chevronDown : chevronRight;
    // Each change drops the old layout and labels, so unfolding always builds fresh labels and
    // folding leaves none.
    delete layout();
    delete wholeCall_;
    delete wholeResponse_;
    wholeCall_ = wholeResponse_ = nullptr;
    if (expanded) {
        // Only an expanded row pretty-prints, each time it is opened.
        auto* lines = new QVBoxLayout(this);
        // The top margin leaves room for the header that paintEvent draws.
        lines->setContentsMargins(0, headerHeight_ + lineSpacing, 0, 0);
        lines->setSpacing(lineSpacing);
        wholeCall_ = TextStyle::label(qText(prettyPrinted(event_.call)));
        wholeResponse_ =
            TextStyle::label(event_.response ? qText(prettyPrinted(*event_.response)) : qText(noResponse),
                             TextStyle::Size::body, TextStyle::Colour::secondary);
        for (QLabel* line : {wholeCall_, wholeResponse_}) {
            line->setFont(lineFont_);
            line->setWordWrap(true);
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            TextStyle::makeSelectable(*line);
            // The row filters the labels' mouse releases so that a click on them can fold it.
            line->installEventFilter(this);
            lines->addWidget(line);
        }
    }
    updateGeometry();
    update();
}

void DebugEventRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int x = 0;
    const int header = headerHeight_;
    for (const Piece& piece : header_) {
        const QFontMetrics metrics(piece.font);
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        painter.drawText(QRect(x, 0, width() - x, header), Qt::AlignLeft | Qt::AlignVCenter, piece.text);
        x += metrics.horizontalAdvance(piece.text) + headerSpacing;
    }
    if (expanded_) {
        return;
    }
    // The cut lines depend only on the width, so they are remade only when it changes.
    if (elidedWidth_ != width()) {
        const QFontMetrics metrics(lineFont_);
        elided_ = {elidedLine(call_, metrics, width()), elidedLine(response_, metrics, width())};
        elidedWidth_ = width();
    }
    painter.setFont(lineFont_);
    int y = header + lineSpacing;
    for (const auto& [line, colour] : {std::pair{&elided_.first, TextStyle::Colour::primary},
                                       std::pair{&elided_.second, TextStyle::Colour::secondary}}) {
        painter.setPen(TextStyle::colour(colour));
        painter.drawText(QRect(0, y, width(), lineHeight_), Qt::AlignLeft | Qt::AlignVCenter, *line);
        y += lineHeight_ + lineSpacing;
    }
}

void DebugEventRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release that ends inside the row toggles it; dragging off the row before the
    // release cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
    QWidget::mouseReleaseEvent(event);
}

bool DebugEventRow::eventFilter(QObject* watched, QEvent* event) {
    // A click on a whole line folds the row too, unless it selected some of the line's text.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The filter is installed only on the two unfolded labels, so watched is always one of
        // them.
        const auto* label = static_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !label->hasSelectedText()) {
            // The label goes with the fold: it may not be deleted while it handles this event.
            QMetaObject::invokeMethod(
                this, [this] { setExpanded(false); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrio
