#pragma once

#include "LibGui/qt/wzwindowqt.h"

#include <QWidget>

class QLineEdit;

// The status strip: a faint veil over the whole main window with the
// application's foreground status text in a pale read-only field near the
// bottom-left corner. Deletes itself when closed.
class WZAppStatusQt : public QWidget, public WZWindowQt
{
    Q_OBJECT

public:
    explicit WZAppStatusQt(QWidget* parent);
    ~WZAppStatusQt() override;
    void set_defaults() {}
    void dump(std::ostream& os, int indent) const override;

    // Covers the window and shows the current text; hides when there is none.
    int update_display();
    QLineEdit* status_field() const { return m_appStatus; }

private:
    QLineEdit* m_appStatus;
};
