/*
 * Keeps the label's full text apart from what it shows. While folded, every resize cuts that text
 * again to the new width; showWhole replaces it with wrapped whole text until showElided cuts
 * again.
 */
#include "ControlWindow/ElidedLabel.h"

#include "ControlWindow/TextStyle.h"

#include <QFontMetrics>

#include <algorithm>

namespace kestrio {

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), fullText_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    TextStyle::makeSelectable(*this);
    // An ignored horizontal policy lets the layout give the label any width, so a long text never
    // widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fit();
}

void ElidedLabel::showElided() {
    elided_ = true;
    setWordWrap(false);
    fit();
}

void ElidedLabel::showWhole(const QString& whole) {
    elided_ = false;
    setWordWrap(true);
    setText(whole);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (elided_) {
        fit();
    }
}

void ElidedLabel::fit() {
    // One line: line breaks read as spaces.
    QString line = fullText_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Before the first layout the width may be 0, so the cut is made to at least 1 pixel.
    const QString elided = fontMetrics().elidedText(line, Qt::ElideMiddle, std::max(width(), 1));
    // Setting the text only when the cut changes skips redundant updates on resizes that leave it
    // the same.
    if (elided != text()) {
        setText(elided);
    }
}

} // namespace kestrio
