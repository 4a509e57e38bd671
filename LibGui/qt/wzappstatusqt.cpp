/*
 * Lays a translucent widget over a window and shows the application's foreground status in it. The
 * constructor only builds the widgets; the text is fetched from the application each time
 * update_display runs, which also refits the size and shows or hides the strip. Nothing here
 * listens for status changes or window resizes, so a call to update_display has to follow either.
 */
#include "LibGui/qt/wzappstatusqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

WZAppStatusQt::WZAppStatusQt(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("WZAppStatusQt");
    resize(400, 232);
    setWindowTitle("Dialog");
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout_3");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName("frame");
    frame->setStyleSheet("QFrame\n{\n  background: rgba(255,255,255,40)\n}");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setObjectName("verticalLayout_2");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addItem(new QSpacerItem(20, 87, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* row = new QHBoxLayout();
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* inner = new QVBoxLayout();
    inner->setObjectName("verticalLayout");
    inner->setSpacing(5);
    m_appStatus = new QLineEdit(frame);
    m_appStatus->setObjectName("appStatus");
    m_appStatus->setStyleSheet("QLineEdit\n{\n  background: rgb(255, 252, 180)\n}");
    m_appStatus->setReadOnly(true);
    inner->addWidget(m_appStatus);
    row->addLayout(inner);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The left and bottom spacers are fixed at 20 pixels and cannot grow, so the expanding ones to
    // the right and above take the spare room.
    row->setStretch(0, 1);
    row->setStretch(2, 1);
    column->addLayout(row);
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    column->setStretch(0, 1);
    column->setStretch(2, 1);

    // Only closing deletes the strip; the hide() in update_display keeps it for the next status.
    setAttribute(Qt::WA_DeleteOnClose);
    set_defaults();
}

WZAppStatusQt::~WZAppStatusQt() = default;

void WZAppStatusQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZAppStatusQt", os, indent);
}

int WZAppStatusQt::update_display()
{
    show();
    const QWidget* top = window();
    setGeometry(0, 0, top->width(), top->height());
    const std::string status = wzapplication()->foreground_status();
    if (status.empty())
        hide();
    const QString text = QString::fromStdString(status);
    m_appStatus->setText(text);
    // The text gets 10 pixels of slack, up to 40 less than the window. In a window 400 wide, a
    // text of 100 gives 110, and one of 500 gives 360. Equal minimum and maximum then fix the
    // width.
    const int width = std::min(m_appStatus->fontMetrics().horizontalAdvance(text) + 10, top->width() - 40);
    m_appStatus->setMinimumWidth(width);
    m_appStatus->setMaximumWidth(width);
    raise();
    return WZErrC_ok;
}
