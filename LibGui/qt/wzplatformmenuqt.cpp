/*
 * Builds a frameless strip of four buttons, pops it up at a point and turns clicks into signals.
 * The constructor makes the buttons, wires them through set_defaults and leaves the bar hidden.
 * show_at then chooses the buttons, sums their width and turns the bar into a popup window. Copy,
 * Cut and Paste end by hiding it, while Select All rearranges the buttons and leaves it open.
 */
#include "LibGui/qt/wzplatformmenuqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const C_ButtonSheet = "QPushButton\n{\nbackground-color: transparent;\ncolor: white\n}";

// The parent owns the button. The minimum width of 80 set here is the figure show_at adds up, so
// changing it changes the bar's width. The text is translated in QWidget's context, not this
// class's.
QPushButton* make_menu_button(QWidget* parent, const char* name, const char* text, const char* sheet)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(QWidget::tr(text));
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumSize(80, 0);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->setStyleSheet(sheet);
    return button;
}
} // namespace

WZPlatformMenuQt::WZPlatformMenuQt(bool editable, QWidget* parent)
    : QWidget(parent)
    , m_editable(editable)
{
    setObjectName("WZPlatformMenuQt");
    resize(320, 34);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setWindowTitle(tr("Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    // The bar's width is set from its buttons' minimum widths, not from
    // their texts, so the layout must not hold it wider.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    m_frame = new QFrame(this);
    m_frame->setObjectName("frame");
    m_frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // A sheet without a selector also reaches the frame's children, so each button sets its own
    // transparent background.
    m_frame->setStyleSheet("background-color: black;\nborder-radius: 10px;\n");
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_frame);
    auto* grid = new QGridLayout(m_frame);
    grid->setObjectName("gridLayout");
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_cut = make_menu_button(m_frame, "cutButton", "Cut",
                             "QPushButton\n{\nbackground-color: transparent;\ncolor: white;\noutline-radius: 5;\n}");
    m_copy = make_menu_button(m_frame, "copyButton", "Copy", C_ButtonSheet);
    m_selectAll = make_menu_button(m_frame, "selectAllButton", "Select All", C_ButtonSheet);
    m_paste = make_menu_button(m_frame, "pasteButton", "Paste", C_ButtonSheet);
    grid->addWidget(m_cut, 0, 0);
    grid->addWidget(m_copy, 0, 1);
    grid->addWidget(m_selectAll, 0, 2);
    grid->addWidget(m_paste, 0, 3);
    set_defaults(false);
    // Without this the bar, still an ordinary child widget, would appear together with its parent.
    hide();
}

// Needs the four buttons to exist already. UniqueConnection makes a repeated call harmless;
// otherwise one click would emit its signal twice.
void WZPlatformMenuQt::set_defaults(bool)
{
    connect(m_cut, &QPushButton::clicked, this, &WZPlatformMenuQt::cut_pressed, Qt::UniqueConnection);
    connect(m_copy, &QPushButton::clicked, this, &WZPlatformMenuQt::copy_pressed, Qt::UniqueConnection);
    connect(m_paste, &QPushButton::clicked, this, &WZPlatformMenuQt::paste_pressed, Qt::UniqueConnection);
    connect(m_selectAll, &QPushButton::clicked, this, &WZPlatformMenuQt::selectAll_pressed, Qt::UniqueConnection);
}

void WZPlatformMenuQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZPlatformMenuQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZPlatformMenuQt& menu)
{
    menu.dump(os, 0);
    return os;
}

// Shifts only x; y stays as given, and without a parent the point comes back unchanged. In a
// window spanning x 100 to 499, a bar 185 wide asked for at 450 would end at 635, so it moves to
// 314.
QPoint WZPlatformMenuQt::placed(QPoint point) const
{
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr)
        return point;
    const QRect area = owner->geometry();
    int x = point.x();
    if (x + width() > area.right())
        x = area.right() - width();
    else if (x < area.left())
        x = area.left();
    return QPoint(x, point.y());
}

int WZPlatformMenuQt::show_at(QPoint point, bool has_selection)
{
    m_copy->setVisible(has_selection);
    m_cut->setVisible(has_selection && m_editable);
    m_paste->setVisible(m_editable);
    m_selectAll->setVisible(true);
    int w = 0;
    // isHidden tells which buttons were switched off above; isVisible would be false for all of
    // them while the bar itself is not shown. Editable text without a selection gives Select All
    // 100 plus Paste 85, so 185; with a selection all four give 355.
    for (const QPushButton* button : {m_cut, m_copy, m_selectAll, m_paste})
        if (!button->isHidden())
            w += button->minimumWidth() + 5 + (button == m_selectAll ? 15 : 0);
    if (parentWidget() != nullptr)
        w = std::min(w, parentWidget()->window()->width());
    const QPoint at = placed(point);
    // Changing the flags hides the widget, so show must come after. As a window, the bar is then
    // positioned in screen coordinates.
    setWindowFlags(Qt::Popup);
    move(at);
    show();
    setGeometry(QRect(at, QSize(w, height())));
    return WZErrC_ok;
}

// The signal goes out before the bar hides, so a directly connected slot runs while it is still
// up. Cut and Paste keep the same order.
void WZPlatformMenuQt::copy_pressed()
{
    emit copy_selected();
    hide();
}

void WZPlatformMenuQt::cut_pressed()
{
    emit cut_selected();
    hide();
}

void WZPlatformMenuQt::paste_pressed()
{
    emit paste_selected();
    hide();
}

void WZPlatformMenuQt::selectAll_pressed()
{
    emit select_all_selected();
    m_copy->setVisible(true);
    m_selectAll->setVisible(false);
    m_cut->setVisible(m_editable);
    // The bar is a popup window by now, so pos() is a screen position, as placed expects.
    move(placed(pos()));
}
