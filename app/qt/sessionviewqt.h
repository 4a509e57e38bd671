#pragma once

#include <QRect>
#include <QTreeView>

class QPainter;
class QPushButton;
class SessionListQt;

// The main window's session list: a view of SessionListQt whose first
// column is each run's Go or Again button, drawn by the style's own push
// button (one hidden button gives the look, the font and the size; no
// widget per row, so that thousands of rows show at once).
//
// The view, not a button, holds the keys; the row that has them is its
// current row, whose button is drawn framed, and the one row selected (the
// selection follows the current row, however it moves). On it:
// - Space presses the button down and its release starts the run, as a
//   button's Space does; a Space held down keeps its run through a reset
//   of the rows (the run, not the row, is pressed). A key that types text
//   while Space is still down (a quick child's first digit) starts the
//   run at once and goes on to what then has the keys, the run's answer:
//   it is the run's first key, not the list's;
// - Return and Enter (the keypad's too) start the run at once;
// - an auto-repeated key starts nothing more; a move to another row or a
//   loss of the keys lets a pressed button up without starting anything.
// A left press inside a row's button presses it (the row becomes current
// and selected); its release inside the same button starts the run,
// elsewhere nothing. A double click is no second start (its second press
// only presses when its first started nothing). A press on another
// cell selects the row as a list does. Keys the view does not use (digits,
// Esc, letters) pass on to its parents, as a button's do.
class SessionViewQt : public QTreeView
{
    Q_OBJECT

public:
    explicit SessionViewQt(QWidget* parent);
    ~SessionViewQt() override;

    void setModel(QAbstractItemModel* model) override;

    // The run whose button is drawn down now, or -1.
    int pressed_run() const;
    // The run of the row that has the keys (the current row while the view
    // has the focus), or -1.
    int keys_run() const;
    // The run of the row, or -1.
    int run_at(int row) const;
    // The button of the row, in the viewport's coordinates; empty outside
    // the list.
    QRect button_rect(int row) const;
    // The widest button and the height of a row.
    QSize button_size() const;
    // Makes the run's row current and the one selected; false when the
    // list has no such row.
    bool make_current(int goId);
    // Draws a row's button with its label in the rectangle: framed for the
    // keys, sunk while pressed.
    void paint_button(QPainter& painter, const QRect& rect, const QString& label, bool framed, bool down) const;

signals:
    // The user started the run of the row's button.
    void run_chosen(int goId);

protected:
    bool event(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The row whose button holds the point of the viewport, or -1.
    int button_row_at(const QPoint& point) const;
    // Lets a pressed button up, starting nothing.
    void lift();
    // Whether the key types text while Space holds a button down.
    bool typed_under_space(const QKeyEvent& event) const;

    const SessionListQt* m_list = nullptr;
    QPushButton* m_face = nullptr; // never shown: the look of every button
    int m_keyPressed = -1;         // the run Space holds down
    int m_mousePressed = -1;       // the run the left button holds down
    bool m_mouseInside = false;    // the pointer is over the held button
    bool m_clickStarted = false;   // the last click on a button started its run
    ulong m_clickStamp = 0;        // when that click was released
};
