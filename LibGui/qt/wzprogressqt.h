#pragma once

#include "LibGui/base/wzprogressbase.h"

#include <QProgressDialog>

// The progress of a long operation in an application-modal dialog with a
// Cancel button. Each report repaints the dialog and lets the user press
// Cancel (the only thing the modal dialog lets through); from then on every
// report answers WZErrC_okCancel, and the caller stops where its work is
// whole: the dialog undoes nothing. Until the first report the bar is
// Qt's busy indicator. The position and size are saved under the object
// name, "WZProgressQt" unless the caller gives another.
class WZProgressQt : public WZProgressBase, public QProgressDialog
{
public:
    WZProgressQt(const QString& labelText, const QString& cancelText, QWidget* parent = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags());
    // A parentless dialog with Qt's defaults; nothing else is copied.
    WZProgressQt(const WZProgressQt& other);
    ~WZProgressQt() override;
    bool operator==(const WZProgressQt& other) const;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // With percent the bar runs 0 to 100 and shows the value's share of
    // minimum to maximum, worked out in 64 bits, truncated and held to 0 to
    // 100 (0 for equal bounds); without, it runs minimum to maximum and
    // shows the value. Then pending events are processed and the geometry
    // saved. A report from a thread other than the dialog's touches nothing
    // and raises WZErrC_Assert.
    int update_progress(int value, int minimum, int maximum, bool percent) override;

private:
    void set_up();

    // Set by the Cancel button and the close button. Qt's own flag is
    // cleared again when a report reaches the maximum (its auto-reset), so
    // it alone would lose the user's request.
    bool m_cancelled = false;
};

std::ostream& operator<<(std::ostream& os, const WZProgressQt& progress);
