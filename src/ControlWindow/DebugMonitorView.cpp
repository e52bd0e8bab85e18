#include "ControlWindow/DebugMonitorView.h"

#include "ControlWindow/DebugEventRow.h"
#include "ControlWindow/TextStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrio {

using TextStyle::qText;

DebugMonitorView::DebugMonitorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    monitoring_ = new QCheckBox(qText(monitorSwitch));
    // The switch shows what the model holds: a click asks, and the model's answer redraws it.
    connect(monitoring_, &QCheckBox::clicked, this, [this](bool on) {
        on ? model_.startDebugMonitoring() : model_.stopDebugMonitoring();
        showModel();
    });
    bodyLogging_ = new QCheckBox(qText(bodyLoggingSwitch));
    connect(bodyLogging_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setBodyLogging(on);
        showModel();
    });
    QLabel* note =
        TextStyle::label(qText(bodyLoggingNote), TextStyle::Size::caption2, TextStyle::Colour::secondary);
    note->setWordWrap(true);
    empty_ = TextStyle::label(QString(), TextStyle::Size::caption, TextStyle::Colour::secondary);

    rowList_ = new QWidget;
    rowLayout_ = new QVBoxLayout(rowList_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(6);

    showMore_ = new QPushButton;
    showMore_->setFlat(true);
    TextStyle::setSize(*showMore_, TextStyle::Size::caption);
    connect(showMore_, &QPushButton::clicked, this,
            [this] { model_.setShowAllDebugEvents(!model_.showAllDebugEvents()); });

    // The switches and the button keep their own width; the texts and the rows take the box's.
    stack->addWidget(monitoring_, 0, Qt::AlignLeft);
    stack->addWidget(bodyLogging_, 0, Qt::AlignLeft);
    stack->addWidget(note);
    stack->addWidget(empty_);
    stack->addWidget(rowList_);
    stack->addWidget(showMore_, 0, Qt::AlignLeft);
    showModel();
}

void DebugMonitorView::showModel() {
    monitoring_->setChecked(model_.debugMonitoring());
    bodyLogging_->setChecked(model_.bodyLogging());

    const auto& events = model_.debugEvents();
    empty_->setVisible(events.empty());
    empty_->setText(qText(model_.debugMonitoring() ? waitingForCalls : off));
    rowList_->setVisible(!events.empty());
    updateRows();

    const std::size_t beyond =
        events.size() > DebugEventList::defaultVisible ? events.size() - DebugEventList::defaultVisible : 0;
    showMore_->setVisible(beyond > 0);
    showMore_->setText(model_.showAllDebugEvents()
                           ? qText(showFewer)
                           : qText(showMorePrefix) + QString::number(beyond) + qText(showMoreSuffix));
}

void DebugMonitorView::updateRows() {
    const auto& visible = model_.visibleDebugEvents();
    std::vector<std::uint64_t> wanted;
    wanted.reserve(visible.size());
    for (const DebugEvent& event : visible) {
        wanted.push_back(event.id);
    }
    if (wanted == order_) {
        return;
    }
    // Shown one by one, each new row would lay the whole window out again: the list is hidden while it
    // changes and laid out once when it comes back.
    const bool listShown = rowList_->isVisible();
    rowList_->hide();
    // Rows of events no longer listed go; a row that comes back later starts folded.
    std::map<std::uint64_t, DebugEventRow*> kept;
    for (const DebugEvent& event : visible) {
        const auto found = rows_.find(event.id);
        if (found != rows_.end()) {
            kept.emplace(found->first, found->second);
            rows_.erase(found);
        } else {
            auto* row = new DebugEventRow(event, rowList_);
            row->show(); // the list shows it with itself
            kept.emplace(event.id, row);
        }
    }
    for (const auto& [id, row] : rows_) {
        delete row;
    }
    rows_ = std::move(kept);
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        delete item; // the layout's hold on the row, not the row
    }
    for (const std::uint64_t id : wanted) {
        rowLayout_->addWidget(rows_.at(id));
    }
    order_ = std::move(wanted);
    rowList_->setVisible(listShown);
}

} // namespace kestrio
