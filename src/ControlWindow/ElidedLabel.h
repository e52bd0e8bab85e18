#pragma once

#include <QLabel>
#include <QString>

namespace kestrio {

// A selectable label for text of any length: on one line cut in the middle to its width, or whole and
// wrapped. It never asks for more width than it gets. Main thread.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);

    // The text given at the start, on one line cut in the middle to the label's width.
    void showElided();
    // `whole`, wrapped at the label's width.
    void showWhole(const QString& whole);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString fullText_;
    bool elided_ = true;
};

} // namespace kestrio
