#pragma once

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLineEditQt;
class WZTreeWidgetQt;

// The modal pick-one box: a title, an optional label line, a list of texts
// and, in value mode, a field the user may edit. The answer reaches the
// caller's slot through `selected` exactly once: the chosen text as it was
// passed in (value mode: the field as edited), or "" when nothing was
// chosen: Close, Cancel, Escape and the window's close control alike.
class WZSelectBoxQt : public WZDialogQt
{
    Q_OBJECT

public:
    // Callers name the signal's argument type as the text form does.
    using string = std::string;

    WZSelectBoxQt(const std::string& title, const std::string& label, const std::vector<std::string>& choices,
                  bool freeText, QWidget* parent);
    ~WZSelectBoxQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;

    // Builds the box, sends its answer to receiver->slot and runs it;
    // WZErrC_ok after a choice and after a cancel alike.
    template <class R>
    static int start(R* receiver, void (R::*slot)(std::string), const std::string& title, const std::string& label,
                     const std::vector<std::string>& choices, bool freeText, QWidget* parent)
    {
        auto* box = new WZSelectBoxQt(title, label, choices, freeText, parent);
        QObject::connect(box, &WZSelectBoxQt::selected, receiver, slot);
        const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*box));
        if (iswzwarn(ran))
            return ran;
        return WZErrC_ok;
    }

    QVBoxLayout* verticalLayout;
    WZButtonBoxQt* mButtonBox;
    QLabel* titleLabel;
    WZTreeWidgetQt* selectList;
    WZLineEditQt* valueField;
    WZButtonBoxQt* buttonBox;

signals:
    void selected(string result);

public slots:
    void list_selected();
    void close_pressed();
    void ok_pressed();
    void cancel_pressed();

private:
    // Sends the answer unless one was sent, then ends the box.
    void answer(const std::string& result, int code);

    std::vector<std::string> m_choices;
    bool m_freeText;
    bool m_answered;
};
