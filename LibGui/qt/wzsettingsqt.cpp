#include "LibGui/qt/wzsettingsqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/help/wzhelp.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/values/wzgeopoint.h"
#include "LibDate/date/wzdateutils.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzformqt.h"
#include "LibGui/qt/wznotifysettingsqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"

#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

const char* const C_Summary = "This dialog lets you edit the settings for the application.";

bool is_image_title(const std::string& title)
{
    return !title.empty() && title[0] == ':' && title.find(".png") != std::string::npos;
}

} // namespace

WZSettingsQt::WZSettingsQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_entries(true)
    , m_form(false)
{
    setup_form();
    set_defaults(false);
}

WZSettingsQt::~WZSettingsQt() = default;

void WZSettingsQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZSettingsQt");
    resize(320, 430);
    setStyleSheet("QDialog\n{\nbackground: white\n}");
    setWindowTitle(tr("Preferences"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    topSpacer = new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout->addItem(topSpacer);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("tabWidget");
    tabWidget->setStyleSheet("");
    tabWidget->setIconSize(QSize(24, 24));
    tabWidget->setDocumentMode(false);
    tabWidget->setTabBarAutoHide(true);
    settingsTab = new QWidget();
    settingsTab->setObjectName("settingsTab");
    settingsTab->setStyleSheet("QWidget#settingsTab\n{\nbackground: white\n}");
    gridLayout_2 = new QGridLayout(settingsTab);
    gridLayout_2->setObjectName("gridLayout_2");
    form = new WZFormQt(settingsTab);
    form->setObjectName("form");
    form->setStyleSheet("QForm\n{\nbackground: white;\n}");
    gridLayout_2->addWidget(form, 0, 0);
    formSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_2->addItem(formSpacer, 1, 0);
    tabWidget->addTab(settingsTab, QString());
    verticalLayout->addWidget(tabWidget);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    tabWidget->setCurrentIndex(0);
}

void WZSettingsQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_helpPage.clear();
    connect(form, &WZFormQt::value_changed, this, &WZSettingsQt::form_modified);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
    if (WZApplication* app = wzapplication())
        tabWidget->setTabIcon(0, QIcon(QString::fromStdString(app->get_logo())));
    // Escape and the window's close button count as Cancel.
    connect(this, &WZDialogQt::reject_dialog, this, &WZSettingsQt::cancel_pressed);
}

void WZSettingsQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZSettingsQt", os, indent);
    for (int i = 0; i < m_form.size(); ++i)
        m_form[i]->dump(d.write_heading("m_form", i), indent + 1);
    WZDialogQt::dump(d.write_heading("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZSettingsQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

void WZSettingsQt::add_param(const std::string& key, const std::string& label, WZFormItemQt::E_DataType type)
{
    auto* entry = new WZSettingsQtEntry;
    entry->m_key = key;
    entry->m_label = label;
    entry->m_value = wzparam()->get_system_value(key);
    entry->m_type = type;
    m_entries.push_back(entry);
}

void WZSettingsQt::add_param(const std::string& key, const std::string& label, const std::vector<std::string>& choices)
{
    add_param(key, label, WZFormItemQt::E_Choice);
    m_entries[m_entries.size() - 1]->m_choices = choices;
}

int WZSettingsQt::add_form(WZSettingsFormQt* page, const std::string& title)
{
    const int before = m_form.size();
    m_form.push_back(page); // a null page raises the array's assertion
    if (m_form.size() == before)
        return wz_failed_value(WZErrC_Assert);
    if (is_image_title(title))
        tabWidget->addTab(page, QIcon(QString::fromStdString(title)), QString());
    else
        tabWidget->addTab(page, QString::fromStdString(title));
    return WZErrC_ok;
}

int WZSettingsQt::add_notify(WZNotifyList& list)
{
    auto page = std::make_unique<WZNotifySettingsQt>(this);
    WZ_RETURN_ON_WARN(page->initialise(list));
    WZ_RETURN_ON_WARN(add_form(page.get(), ":/LibGui/images/32/Warning.png"));
    page.release(); // the tab widget owns it now
    return WZErrC_ok;
}

void WZSettingsQt::set_help(const std::string& page)
{
    m_helpPage = page;
    buttonBox->add_help(*this, page, C_Summary);
}

int WZSettingsQt::start(int columns)
{
    form->set_columns(columns);
    WZ_RETURN_ON_WARN(WZWidgetMgrQt::exec_dialog(*this));
    return WZErrC_ok;
}

WZSettingsFormQt* WZSettingsQt::get_page(int index) const
{
    if (index < 0 || index >= m_form.size())
        return nullptr;
    return m_form[index];
}

const WZSettingsQtEntry* WZSettingsQt::get_entry(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries[index];
}

WZFormItemQt* WZSettingsQt::make_item(const WZSettingsQtEntry& entry)
{
    const std::string& label = entry.m_label;
    const std::string& value = entry.m_value;
    switch (entry.m_type) {
    case WZFormItemQt::E_Label:
        return new WZFormItemQt(label, value, /*isLabel=*/true);
    case WZFormItemQt::E_Text:
        return new WZFormItemQt(label, value, /*isLabel=*/false);
    case WZFormItemQt::E_Bool:
        return new WZFormItemQt(label, wz_string_to_bool(value, false));
    case WZFormItemQt::E_Int:
        return new WZFormItemQt(label, wz_string_to_int(value, 0), "%d");
    case WZFormItemQt::E_Float:
        // "%.15g": a stored value comes back as it was, without six-place
        // rounding or trailing zeros.
        return new WZFormItemQt(label, std::strtod(value.c_str(), nullptr), "%.15g");
    case WZFormItemQt::E_Date:
        return new WZFormItemQt(label, WZDateUtils::read_date(value, nullptr, nullptr));
    case WZFormItemQt::E_Duration:
        return new WZFormItemQt(label, WZDateUtils::read_duration(value));
    case WZFormItemQt::E_Location:
        return new WZFormItemQt(label, WZGeoPoint(value));
    case WZFormItemQt::E_Path:
        return new WZFormItemQt(label, value, /*isFile=*/true, /*filter=*/"", /*startDir=*/"");
    case WZFormItemQt::E_Choice:
        return new WZFormItemQt(label, value, entry.m_choices, true, false, false);
    }
    return nullptr;
}

int WZSettingsQt::update_display()
{
    // Each entry gets its field once. Comparing the form's field count with
    // the entries instead would append every field again at each refresh
    // once an entry has no kind to show, or a value is registered late.
    for (; m_entriesShown < m_entries.size(); ++m_entriesShown) {
        if (WZFormItemQt* item = make_item(*m_entries[m_entriesShown]))
            WZ_RETURN_ON_WARN(form->add_item(item, -1));
    }
    WZ_RETURN_ON_WARN(form->update_display());
    if (m_entries.size() == 0) {
        const int index = tabWidget->indexOf(settingsTab);
        if (index >= 0)
            tabWidget->removeTab(index);
    }
    for (int i = 0; i < m_form.size(); ++i)
        WZ_RETURN_ON_WARN(m_form[i]->update_display());
    return WZErrC_ok;
}

void WZSettingsQt::form_modified(const QString& tag, const QString& value)
{
    const std::string label = tag.toStdString();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->m_label == label)
            m_entries[i]->m_value = value.toStdString();
    }
}

void WZSettingsQt::ok_pressed()
{
    // Each failure is shown at once; one that only warns the user lets the
    // rest be stored, anything worse leaves the dialog open. None ends the
    // program: a settings file that cannot be written (a full disk) is the
    // user's to mend, and the values stay in memory meanwhile.
    for (int i = 0; i < m_entries.size(); ++i) {
        const WZSettingsQtEntry& entry = *m_entries[i];
        const int ret = WZ_CATCH_VALUE(wzparam()->set_system_value(entry.m_key, entry.m_value));
        if (iswzwarn(ret) && wzhandle_error(ret, WZErrSeverityFatal) > 1)
            return;
    }
    for (int i = 0; i < m_form.size(); ++i) {
        const int ret = WZ_CATCH_VALUE(m_form[i]->read_form());
        if (iswzwarn(ret) && wzhandle_error(ret, WZErrSeverityFatal) > 1)
            return;
    }
    setFixedSize(size());
    dialog_done(1, false);
}

void WZSettingsQt::cancel_pressed()
{
    setFixedSize(size());
    dialog_done(0, false);
}

void WZSettingsQt::help_pressed()
{
    if (m_helpPage.empty())
        return;
    const int ret = WZ_CATCH_VALUE(wzhelp()->start(m_helpPage, this));
    if (iswzwarn(ret))
        wzhandle_error(ret, WZErrSeverityWarning);
}
