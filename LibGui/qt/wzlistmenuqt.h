#pragma once

#include <QWidget>

#include <ostream>

class QFrame;
class QMenu;
class QPoint;
class QPushButton;

// The row menu of a list: up to three coloured buttons ("...", Edit,
// Delete) popped up against a row's right end after a left swipe, and the
// same choices as a context menu for mouse and keyboard. It only emits
// signals; the list's owner does the editing or deleting.
class WZListMenuQt : public QWidget
{
    Q_OBJECT

public:
    WZListMenuQt();
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    void set_options(bool delete_option, bool edit_option, bool ellipsis_option);
    bool has_menu() const { return m_delete || m_edit || m_ellipsis; }
    // Nothing without an option. The width is settled at the first call:
    // the form's less 5 pixels and less each hidden frame.
    int show_at(int right, int top, int bottom);
    // A context menu of "Delete" and "Edit" (as chosen), then what the
    // owner adds through menu_item(), run at `pos` of `widget`.
    int context_at(QWidget* widget, const QPoint& pos);
    // The menu that context_at fills, without running it.
    void fill_menu(QMenu& menu);

signals:
    void delete_selected();
    void edit_selected();
    void ellipsis_selected();
    void menu_item(QMenu& menu);

public slots:
    void delete_pressed();
    void edit_pressed();
    void ellipsis_pressed();

private:
    QFrame* m_ellipsisFrame;
    QFrame* m_editFrame;
    QFrame* m_deleteFrame;
    QPushButton* m_ellipsisButton;
    QPushButton* m_editButton;
    QPushButton* m_deleteButton;
    bool m_delete;
    bool m_edit;
    bool m_ellipsis;
    bool m_firstShow;
};

std::ostream& operator<<(std::ostream& os, const WZListMenuQt& menu);
