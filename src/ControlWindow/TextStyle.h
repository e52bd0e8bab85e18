#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <string_view>

// The window's text styles and colours, as the desktop's theme gives them. Main thread.
namespace kestrio::TextStyle {

enum class Size { body, largeTitle, callout, caption, caption2 };
enum class Colour { primary, secondary, tertiary, orange, red, accent };

// UTF-8 text as the toolkit holds it.
QString qText(std::string_view text);
// A label that shows `text` as it is (never as markup), in the size and colour given.
QLabel* label(const QString& text, Size size = Size::body, Colour colour = Colour::primary);
QFont font(Size size, bool monospaced = false);
QColor colour(Colour colour);
void setSize(QWidget& widget, Size size, bool monospaced = false);
void setColour(QWidget& widget, Colour colour);
// Lets the user select the label's text with the mouse.
void makeSelectable(QLabel& label);

} // namespace kestrio::TextStyle
