#include "ControlWindow/DebugEventRow.h"

#include "ControlWindow/ElidedLabel.h"
#include "ControlWindow/TextStyle.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Text/Text.h"
#include "Json/Json.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kestrio {

using TextStyle::qText;

namespace {

// The platform's chevron symbols, pointing down while expanded and right while collapsed.
constexpr const char* chevronDown = "⌄";
constexpr const char* chevronRight = "›";
constexpr std::size_t timeLength = 8;
constexpr std::size_t sessionTagLength = 4;

} // namespace

std::string DebugEventRow::timeOf(std::string_view timestamp) {
    const auto t = timestamp.find('T');
    if (t == std::string_view::npos) {
        return std::string(timestamp);
    }
    return std::string(Text::graphemePrefix(timestamp.substr(t + 1), timeLength));
}

std::string DebugEventRow::sessionTag(std::string_view sessionId) {
    return "#" + std::string(Text::graphemePrefix(sessionId, sessionTagLength));
}

std::string DebugEventRow::prettyPrinted(std::string_view text) {
    const auto parsed = Json::parseContainer(text);
    return parsed ? JSONText::from(*parsed) : std::string(text);
}

DebugEventRow::DebugEventRow(DebugEvent event, QWidget* parent) : QFrame(parent), event_(std::move(event)) {
    setCursor(Qt::PointingHandCursor);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    chevron_ = TextStyle::label(chevronRight, TextStyle::Size::caption2, TextStyle::Colour::secondary);
    header->addWidget(chevron_);
    header->addWidget(TextStyle::label(qText(timeOf(event_.timestamp)), TextStyle::Size::caption2,
                                       TextStyle::Colour::secondary));
    if (event_.client && !event_.client->empty()) {
        QLabel* client =
            TextStyle::label(qText(*event_.client), TextStyle::Size::caption2, TextStyle::Colour::accent);
        QFont font = client->font();
        font.setWeight(QFont::DemiBold);
        client->setFont(font);
        header->addWidget(client);
    } else {
        header->addWidget(
            TextStyle::label(qText(unknownClient), TextStyle::Size::caption2, TextStyle::Colour::tertiary));
    }
    if (event_.sessionId && !event_.sessionId->empty()) {
        QLabel* tag = TextStyle::label(qText(sessionTag(*event_.sessionId)), TextStyle::Size::caption2,
                                       TextStyle::Colour::tertiary);
        TextStyle::setSize(*tag, TextStyle::Size::caption2, true);
        header->addWidget(tag);
    }
    header->addStretch(1);
    stack->addLayout(header);

    call_ = new ElidedLabel(qText(event_.call), this);
    response_ = new ElidedLabel(qText(event_.response ? *event_.response : noResponse), this);
    TextStyle::setColour(*response_, TextStyle::Colour::secondary);
    for (ElidedLabel* line : {call_, response_}) {
        TextStyle::setSize(*line, TextStyle::Size::caption2, true);
        line->installEventFilter(this);
        stack->addWidget(line);
    }
}

void DebugEventRow::toggle() {
    setExpanded(!expanded_);
}

void DebugEventRow::setExpanded(bool expanded) {
    expanded_ = expanded;
    chevron_->setText(expanded ? chevronDown : chevronRight);
    if (!expanded) {
        call_->showElided();
        response_->showElided();
        return;
    }
    // Only an expanded row pretty-prints, each time it is drawn whole.
    call_->showWhole(qText(prettyPrinted(event_.call)));
    response_->showWhole(qText(event_.response ? prettyPrinted(*event_.response) : std::string(noResponse)));
}

void DebugEventRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
    QFrame::mouseReleaseEvent(event);
}

bool DebugEventRow::eventFilter(QObject* watched, QEvent* event) {
    // A click on a line toggles the row too, unless it selected some of the line's text.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* label = static_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !label->hasSelectedText()) {
            toggle();
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace kestrio
