#pragma once

#include <QPoint>
#include <QWidget>

#include <ostream>

class QFrame;
class QPushButton;

// The touch edit bar: a black rounded strip of Cut, Copy, Select All and
// Paste popped up at the finger. Copy shows only with a selection, Cut
// only with a selection on changeable text, Paste only on changeable text.
// It only emits signals; the owner copies, cuts, pastes and selects.
class WZPlatformMenuQt : public QWidget
{
    Q_OBJECT

public:
    WZPlatformMenuQt(bool editable, QWidget* parent);
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Pops up at `point` (screen coordinates), kept inside the owner's
    // window; each shown button counts its minimum width plus 5, Select
    // All 15 more, and the width is at most the owner window's.
    int show_at(QPoint point, bool has_selection);

    QPushButton* cut_button() const { return m_cut; }
    QPushButton* copy_button() const { return m_copy; }
    QPushButton* select_all_button() const { return m_selectAll; }
    QPushButton* paste_button() const { return m_paste; }

signals:
    void copy_selected();
    void cut_selected();
    void paste_selected();
    void select_all_selected();

public slots:
    void copy_pressed();
    void cut_pressed();
    void paste_pressed();
    // Keeps the bar open, now offering what applies to a selection.
    void selectAll_pressed();

private:
    QPoint placed(QPoint point) const;

    QFrame* m_frame;
    QPushButton* m_cut;
    QPushButton* m_copy;
    QPushButton* m_selectAll;
    QPushButton* m_paste;
    bool m_editable;
};

std::ostream& operator<<(std::ostream& os, const WZPlatformMenuQt& menu);
