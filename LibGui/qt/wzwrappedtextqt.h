#pragma once

#include <QLabel>

class QBoxLayout;
class QScrollArea;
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
//
// With set_selectable(true) the mouse selects text as in a label: a drag
// selects, the selection goes to the system's selection clipboard, and the
// context menu copies it or selects all. It never takes the keys from the
// window's buttons.
class WZWrappedTextQt : public QLabel
{
public:
    WZWrappedTextQt(const QString& text, QWidget* parent);

    void set_selectable(bool selectable);
    // The text the mouse selected; empty when none.
    QString selected_text() const;
    void select_all();

    // Moves a text, in the layout that holds it, into a place of its own
    // named `name` that scrolls down (never sideways) with a white ground
    // and takes no keys (they stay on the window's buttons), stretched in
    // that layout: for a text taller than the screen leaves room for.
    static QScrollArea* scroll_in_place(QWidget& text, QBoxLayout& holder, const char* name);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Lays the text out in lines `width` wide; the height they take.
    qreal lay_out(QTextLayout& layout, qreal width) const;
    // The text laid out as it is painted; where its first line starts.
    QPointF laid_out(QTextLayout& layout) const;
    // The position in the text under a point of the widget.
    int position_at(const QPoint& point) const;

    bool m_selectable = false;
    // The selection: from the anchor (where the press was) to the cursor.
    int m_anchor = 0;
    int m_cursor = 0;
};
