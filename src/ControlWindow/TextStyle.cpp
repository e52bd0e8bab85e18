/*
 * Builds fonts and colours from the application's font and palette. Each size is a factor on the
 * application's point size, and setSize and setColour change only a widget's own font and its
 * WindowText colour.
 */
#include "ControlWindow/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace kestrio::TextStyle {

namespace {

// Factors on the application's point size, with body giving 1.0. For example, caption on a 12 pt
// application font gives 10.2 pt.
double scale(Size size) {
    switch (size) {
    case Size::largeTitle:
        return 2.0;
    case Size::callout:
        return 0.95;
    case Size::caption:
        return 0.85;
    case Size::caption2:
        return 0.8;
    case Size::body:
        break;
    }
    return 1.0;
}

} // namespace

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(const QString& text, Size size, Colour colour) {
    auto* made = new QLabel(text);
    made->setTextFormat(Qt::PlainText);
    setSize(*made, size);
    setColour(*made, colour);
    return made;
}

QFont font(Size size, bool monospaced) {
    // Asking the platform for its fixed-width font each time costs more than a whole row of the monitor.
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont made = monospaced ? fixed : QApplication::font();
    // The size comes from the application font even for the fixed-width font, so both kinds scale
    // from the same base.
    made.setPointSizeF(QApplication::font().pointSizeF() * scale(size));
    if (size == Size::largeTitle) {
        made.setBold(true);
    }
    return made;
}

QColor colour(Colour which) {
    // Secondary, tertiary, orange and red are fixed whatever the theme; only accent and primary
    // follow the palette.
    const QPalette palette = QApplication::palette();
    switch (which) {
    case Colour::secondary:
        return QColor(0x6e, 0x6e, 0x73);
    case Colour::tertiary:
        return QColor(0xa0, 0xa0, 0xa5);
    case Colour::orange:
        return QColor(0xc8, 0x64, 0x00);
    case Colour::red:
        return QColor(0xd7, 0x00, 0x15);
    case Colour::accent:
        return palette.color(QPalette::Highlight);
    case Colour::primary:
        break;
    }
    return palette.color(QPalette::WindowText);
}

void setSize(QWidget& widget, Size size, bool monospaced) {
    widget.setFont(font(size, monospaced));
}

void setColour(QWidget& widget, Colour which) {
    QPalette palette = widget.palette();
    // Only WindowText is replaced; the widget's other palette roles keep their values.
    palette.setColor(QPalette::WindowText, colour(which));
    widget.setPalette(palette);
}

void makeSelectable(QLabel& label) {
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
}

} // namespace kestrio::TextStyle
