/*
 * Offers the actions for a list row in two forms that share one set of option flags. set_options
 * has to come first, since with all flags off show_at and context_at return at once without
 * showing a thing. show_at pops up this widget as a bar of buttons, while context_at builds a
 * QMenu for that one call. A bar button and the menu entry of the same name end in the same slot,
 * which emits the signal for the owner and then hides the bar.
 */
#include "LibGui/qt/wzlistmenuqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>

namespace {
const char* const C_BlueSheet = "QFrame\n{\nbackground-color: blue;\n}";

// Makes a frame holding one flat button and hands the button back through the reference. The
// parent owns the frame and the frame owns the button, so neither is deleted by hand. Only the
// width is limited, which lets the bar stretch to the height of a row.
QFrame* make_frame(QWidget* parent, const char* name, int maxWidth, const char* sheet, const char* layoutName,
                   const char* buttonName, const char* text, QPushButton*& button)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setMaximumSize(maxWidth, QWIDGETSIZE_MAX);
    frame->setStyleSheet(sheet);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* layout = new QHBoxLayout(frame);
    layout->setObjectName(layoutName);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    button = new QPushButton(frame);
    button->setObjectName(buttonName);
    button->setText(QWidget::tr(text));
    button->setFlat(true);
    button->setStyleSheet("QPushButton\n{\nbackground-color: transparent;\ncolor: white\n}");
    layout->addWidget(button);
    return frame;
}
} // namespace

WZListMenuQt::WZListMenuQt()
    : QWidget(nullptr)
{
    setObjectName("WZListMenuQt");
    resize(214, 36);
    setWindowOpacity(1.0);
    setToolTipDuration(-2);
    setStyleSheet("QWidget\n{\nbackground-color: transparent;\n}\n");
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_ellipsisFrame = make_frame(this, "ellipsisFrame", 58, C_BlueSheet, "horizontalLayout_4", "ellipsisButton", "...",
                                 m_ellipsisButton);
    m_editFrame = make_frame(this, "editFrame", 68, C_BlueSheet, "horizontalLayout_3", "editButton", "Edit",
                             m_editButton);
    m_deleteFrame = make_frame(this, "deleteFrame", 84, "QFrame\n{\nbackground-color: red;\n}", "horizontalLayout_2",
                               "deleteButton", "Delete", m_deleteButton);
    m_deleteFrame->setToolTipDuration(-10);
    layout->addWidget(m_ellipsisFrame);
    layout->addWidget(m_editFrame);
    layout->addWidget(m_deleteFrame);
    set_defaults(false);
}

void WZListMenuQt::set_defaults(bool)
{
    m_delete = false;
    m_edit = false;
    m_ellipsis = false;
    m_firstShow = true;
    // Unique connections let set_defaults run again without one click emitting its signal twice.
    connect(m_deleteButton, &QPushButton::clicked, this, &WZListMenuQt::delete_pressed, Qt::UniqueConnection);
    connect(m_editButton, &QPushButton::clicked, this, &WZListMenuQt::edit_pressed, Qt::UniqueConnection);
    connect(m_ellipsisButton, &QPushButton::clicked, this, &WZListMenuQt::ellipsis_pressed, Qt::UniqueConnection);
}

void WZListMenuQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZListMenuQt", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZListMenuQt& menu)
{
    menu.dump(os, 0);
    return os;
}

void WZListMenuQt::set_options(bool delete_option, bool edit_option, bool ellipsis_option)
{
    m_delete = delete_option;
    m_edit = edit_option;
    m_ellipsis = ellipsis_option;
}

// With right = 300, top = 40, bottom = 76 and only Delete chosen, a form 214 wide starts at 209.
// If the hidden frames are 58 and 68 wide, w becomes 83. The rectangle then runs from x = 217 to
// 299 and from y = 40 to 75, since QRect counts both corner points as inside. Options should be
// set before the first call, because later calls do not touch the frames' visibility.
int WZListMenuQt::show_at(int right, int top, int bottom)
{
    if (!has_menu())
        return WZErrC_ok;
    int w = width();
    if (m_firstShow) {
        w -= 5;
        const struct
        {
            QFrame* frame;
            bool on;
        } frames[] = {{m_ellipsisFrame, m_ellipsis}, {m_editFrame, m_edit}, {m_deleteFrame, m_delete}};
        for (const auto& f : frames) {
            f.frame->setVisible(f.on);
            if (!f.on)
                w -= f.frame->width();
        }
        m_firstShow = false;
    }
    setGeometry(QRect(QPoint(right - w, top), QPoint(right - 1, bottom - 1)));
    // Changing the window flags hides a widget, so show() has to come after it. As a popup the bar
    // closes when the user clicks elsewhere.
    setWindowFlags(Qt::Popup);
    show();
    return WZErrC_ok;
}

void WZListMenuQt::fill_menu(QMenu& menu)
{
    if (m_delete) {
        QAction* action = menu.addAction(QIcon(":/LibGui/images/32/Delete.png"), tr("Delete"));
        connect(action, &QAction::triggered, this, &WZListMenuQt::delete_pressed);
    }
    if (m_edit) {
        QAction* action = menu.addAction(QIcon(":/LibGui/images/32/Edit.png"), tr("Edit"));
        connect(action, &QAction::triggered, this, &WZListMenuQt::edit_pressed);
    }
    // Receivers must add their entries during this emit, as context_at runs the menu right
    // afterwards and destroys it on return. The ellipsis option has no entry of its own here, so
    // with that option alone the menu holds just what receivers add.
    emit menu_item(menu);
}

int WZListMenuQt::context_at(QWidget* widget, const QPoint& pos)
{
    if (!has_menu())
        return WZErrC_ok;
    QMenu menu;
    fill_menu(menu);
    // exec() blocks until the menu closes, which is why a local QMenu is enough. The position is
    // taken in the widget's own coordinates.
    menu.exec(widget->mapToGlobal(pos));
    return WZErrC_ok;
}

void WZListMenuQt::delete_pressed()
{
    // The signal goes out first, so directly connected receivers finish before the bar is hidden.
    // When the call comes from the context menu, the bar is normally not shown and hide() changes
    // nothing.
    emit delete_selected();
    hide();
}

void WZListMenuQt::edit_pressed()
{
    emit edit_selected();
    hide();
}

void WZListMenuQt::ellipsis_pressed()
{
    emit ellipsis_selected();
    hide();
}
