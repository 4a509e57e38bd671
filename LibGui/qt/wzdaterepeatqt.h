#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/qt/wzdialogqt.h"

#include <iosfwd>

class QVBoxLayout;
class WZButtonBoxQt;
class WZButtonQt;
class WZDateRepeat;
class WZDateRepeatFormQt;
class WZRepeatConfig;

// "Repeat Information": edits the caller's recurrence rule in the
// recurrence editor form. The form works on a copy; Ok writes it back into
// the caller's rule, Cancel, Escape on the summary and the close button
// leave that rule as it was. On a detail page Escape is the page's Done:
// Cancel answers Escape only while the summary is shown.
class WZDateRepeatQt : public WZDialogQt
{
    Q_OBJECT

public:
    // The caller keeps `repeat` alive until the dialog has ended.
    WZDateRepeatQt(WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDate& date, bool showSequence,
                   QWidget* parent);
    ~WZDateRepeatQt() override;
    void set_defaults(bool withBase);

    // Creates the dialog and embeds it in the parent window's columns
    // (modal without them); the rule is written once the user presses Ok.
    static int start(WZDateRepeat& repeat, const WZRepeatConfig* config, const WZDate& date, bool showSequence,
                     QWidget* parent);

    int update_display() override;
    void dump(std::ostream& os, int indent) const override;
    WZDateRepeatFormQt* form() const { return repeatForm; }

public slots:
    void ok_pressed();
    void cancel_pressed();

private:
    void setup_form();
    // Escape belongs to Cancel on the summary and to the page's Done
    // elsewhere: Qt runs neither of two buttons sharing a shortcut.
    void page_changed(int page);
    void finish(int result);

    WZDateRepeat& m_repeat;
    const WZRepeatConfig* m_config;
    WZDate m_seedDate;
    bool m_showSequence;
    bool m_finished = false;

    QVBoxLayout* verticalLayout = nullptr;
    WZButtonBoxQt* mButtonBox = nullptr;
    WZDateRepeatFormQt* repeatForm = nullptr;
    WZButtonBoxQt* buttonBox = nullptr;
    WZButtonQt* m_cancelButton = nullptr;
};

std::ostream& operator<<(std::ostream& os, const WZDateRepeatQt& dialog);
