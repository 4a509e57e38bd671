/*
 * Builds the notification settings form and moves values between it and the engine's schemes.
 * initialise() only stores the engine; update_display() then makes a row with a combo box for each
 * scheme, and read_form() walks the same rows to write the choices back and save them. Row number
 * and scheme number are the only link between the two, so the schemes must keep their order in
 * between.
 */
#include "LibGui/qt/wznotifysettingsqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/values/wzidstring.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/base/wzdesktop.h"
#include "LibGui/base/wznotifylist.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <ostream>

WZNotifySettingsQt::WZNotifySettingsQt(QWidget* parent)
    : WZSettingsFormQt(parent)
    , m_notifyList(nullptr)
{
    if (objectName().isEmpty())
        setObjectName("WZNotifySettingsQt");
    resize(400, 300);
    setWindowTitle(QCoreApplication::translate("WZNotifySettingsQt", "Form"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    schemeList = new WZTreeWidgetQt(this);
    schemeList->setObjectName("schemeList");
    schemeList->setColumnCount(2);
    schemeList->headerItem()->setText(0, "1");
    schemeList->headerItem()->setText(1, "2");
    schemeList->setHeaderHidden(true);
    verticalLayout->addWidget(schemeList);
    systemTrayCheck = new QCheckBox(this);
    systemTrayCheck->setObjectName("systemTrayCheck");
    systemTrayCheck->setText(QCoreApplication::translate("WZNotifySettingsQt", "Show system tray icon"));
    systemTrayCheck->setChecked(false);
    verticalLayout->addWidget(systemTrayCheck);
    // Matches slots to child widgets by object name, so it has to follow the setObjectName calls.
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZNotifySettingsQt::~WZNotifySettingsQt() = default;

void WZNotifySettingsQt::set_defaults(bool)
{
}

// Keeps a plain pointer, so the engine must outlive its use by the page. The form stays unfilled
// until update_display().
int WZNotifySettingsQt::initialise(WZNotifyList& list)
{
    m_notifyList = &list;
    return WZErrC_ok;
}

int WZNotifySettingsQt::update_display()
{
    if (m_notifyList == nullptr)
        return WZErrC_ok;
    schemeList->clear();
    for (int i = 0; i < m_notifyList->get_nschemes(); ++i) {
        const WZNotifyScheme* scheme = m_notifyList->get_scheme_no(i);
        auto* row = new QTreeWidgetItem(schemeList);
        row->setText(0, QString::fromStdString(scheme->get_name()));
        auto* levels = new WZComboBoxQt(schemeList);
        // The current level goes in as an id, response 2 as WZId(2, -1, -1), and read_form() takes
        // the m_id of the chosen entry back as the response.
        levels->load(scheme->get_responses(), WZId(scheme->get_response(), -1, -1));
        // The tree takes ownership of the combo box, which goes with its row at the next clear().
        schemeList->setItemWidget(row, 1, levels);
    }
    schemeList->resizeColumnToContents(0);
    // The switch mirrors the stored choice even while it is hidden, so that
    // accepting the page stores the choice unchanged.
    systemTrayCheck->setChecked(m_notifyList->get_usetray());
    systemTrayCheck->setVisible(WZDesktop::tray_present() && m_notifyList->systray_available());
    return WZErrC_ok;
}

int WZNotifySettingsQt::read_form() const
{
    if (m_notifyList == nullptr)
        return WZErrC_ok;
    for (int i = 0; i < m_notifyList->get_nschemes(); ++i) {
        QTreeWidgetItem* row = schemeList->topLevelItem(i);
        // A scheme without a row, such as one registered since the last update_display(), gives
        // null here and keeps its response.
        const auto* levels = row == nullptr ? nullptr : qobject_cast<WZComboBoxQt*>(schemeList->itemWidget(row, 1));
        if (levels != nullptr)
            m_notifyList->edit_scheme_no(i)->set_response(levels->get_current_id().m_id);
    }
    // Without a desktop tray the engine's choice is left untouched.
    if (WZDesktop::tray_present())
        m_notifyList->set_usetray(systemTrayCheck->isChecked());
    // Saving comes last, so a failure is returned while the schemes in memory already hold the new
    // levels.
    WZ_RETURN_ON_WARN(m_notifyList->write_settings());
    return WZErrC_ok;
}

void WZNotifySettingsQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifySettingsQt", os, indent);
    WZSettingsFormQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZNotifySettingsQt& page)
{
    page.dump(os, 0);
    return os;
}
