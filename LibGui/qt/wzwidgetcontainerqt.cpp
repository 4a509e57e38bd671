/*
 * Frames a panel as a dialog and turns the buttons and the panel's close signal into the end of
 * that dialog. start builds the container, set_widget puts the panel in, and WZWidgetMgrQt embeds
 * or runs it. From then on the display methods forward to m_panel, and the three slots end the
 * dialog through dialog_done.
 */
#include "LibGui/qt/wzwidgetcontainerqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibGui/qt/wzwidgetqt.h"

#include <QVBoxLayout>

WZWidgetContainerQt::WZWidgetContainerQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_panel(nullptr)
{
    if (objectName().isEmpty())
        setObjectName("WZWidgetContainerQt");
    resize(376, 357);
    setWindowTitle(tr("Dialog"));
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName("verticalLayout");
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_upperBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    m_container = new QWidget(this);
    m_container->setObjectName("container");
    m_lowerBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    m_layout->addWidget(m_upperBox);
    // Stretch 1 here and none on the strips gives the spare height to the panel.
    m_layout->addWidget(m_container, 1);
    m_layout->addWidget(m_lowerBox);
    set_defaults(false);
}

WZWidgetContainerQt::~WZWidgetContainerQt() = default;

void WZWidgetContainerQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_lowerBox->set_link(m_upperBox);
    // The leading 1 is what Qt's SLOT macro puts before a signature. Slots named by string are
    // looked up at run time, so renaming one breaks its button without a compile error.
    m_lowerBox->add_okcancel("1ok_pressed()", "1cancel_pressed()", this);
}

void WZWidgetContainerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZWidgetContainerQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZWidgetContainerQt& container)
{
    container.dump(os, 0);
    return os;
}

int WZWidgetContainerQt::set_widget(const std::string& title, WZWidgetQt* panel, bool hideButtons)
{
    m_panel = panel;
    // A widget takes one layout and Qt refuses a second, so set_widget is for one call per
    // container.
    auto* box = new QVBoxLayout(m_container);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(panel);
    connect(panel, &WZWidgetQt::widget_closed, this, &WZWidgetContainerQt::container_closed, Qt::UniqueConnection);
    setWindowTitle(QString::fromStdString(title));
    if (!panel->get_manual().empty())
        m_lowerBox->add_help(*this, panel->get_manual(), panel->get_summary());
    if (hideButtons) {
        m_upperBox->hide();
        m_lowerBox->hide();
    }
    return WZErrC_ok;
}

int WZWidgetContainerQt::start(const std::string& title, WZWidgetQt* panel, bool embed, bool fullscreen,
                               bool hideButtons)
{
    // The parent is read before set_widget, whose addWidget moves the panel under m_container;
    // afterwards parentWidget would give that inner widget.
    auto* container = new WZWidgetContainerQt(panel->parentWidget());
    container->set_widget(title, panel, hideButtons);
    panel->set_container(true, container);
    if (embed)
        WZWidgetMgrQt::embed(*container, fullscreen, false);
    else
        WZWidgetMgrQt::exec_dialog(*container);
    return WZErrC_ok;
}

int WZWidgetContainerQt::update_display()
{
    return m_panel != nullptr ? WZ_PASS_ON(m_panel->update_display()) : WZErrC_ok;
}

bool WZWidgetContainerQt::validate_display()
{
    // An empty container counts as valid, and the display methods around it then return WZErrC_ok.
    return m_panel == nullptr || m_panel->validate_display();
}

int WZWidgetContainerQt::read_display(bool final)
{
    return m_panel != nullptr ? WZ_PASS_ON(m_panel->read_display(final)) : WZErrC_ok;
}

int WZWidgetContainerQt::cancel_display()
{
    return m_panel != nullptr ? WZ_PASS_ON(m_panel->cancel_display()) : WZErrC_ok;
}

bool WZWidgetContainerQt::enable_menus() const
{
    return m_panel != nullptr && m_panel->enable_widget_menus();
}

void WZWidgetContainerQt::ok_pressed()
{
    if (!validate_display())
        return;
    // A level of 2 or more keeps the dialog open; 0 and 1 end it.
    if (wzhandle_error(WZ_CATCH_VALUE(read_display(true)), 2) <= 1)
        dialog_done(WZErrC_ok, false);
}

void WZWidgetContainerQt::cancel_pressed()
{
    // The same bound as in ok_pressed: a cancel_display that fails at level 2 leaves the dialog
    // up.
    if (wzhandle_error(WZ_CATCH_VALUE(cancel_display()), 2) < 2)
        dialog_done(WZErrC_okCancel, false);
}

void WZWidgetContainerQt::container_closed(int result)
{
    dialog_done(result, false);
}
