#pragma once

#include <QLabel>

class QTextLayout;

// The message of a box or dialog: its plain text wrapped to the width the
// layout gives it, between words where it can (after a space, a "/" or a
// "-", so that a path breaks at its folders) and within a word wider than a
// whole line (a name with no place to break). A QLabel keeps such a word
// whole, and the word made the window wider than a small screen. The text is
// kept as given; only its lines are laid out here, left-aligned and centred
// in height as a label's.
//
// Its height follows its width (heightForWidth), which a layout or a scroll
// area asks; its size hint is each line of the text unbroken, as wide as the
// widest; its least size a character wide and a line high: the window's
// width decides the rest.
class WZWrappedTextQt : public QLabel
{
public:
    WZWrappedTextQt(const QString& text, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines `width` wide; the height they take.
    qreal lay_out(QTextLayout& layout, qreal width) const;
};
