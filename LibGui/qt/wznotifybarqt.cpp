#include "LibGui/qt/wznotifybarqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wztreewidgetqt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStyleOption>

#include <ostream>

namespace {

const char* const C_GrowIcon = ":/LibGui/images/32/Grow.png";
const char* const C_CollapseIcon = ":/LibGui/images/32/Collapse.png";
const int C_MaxSize = 16777215;

QPushButton* make_bar_button(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMaximumSize(30, 30);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setFlat(true);
    return button;
}

} // namespace

WZNotifyBarQt::WZNotifyBarQt(QWidget* parent)
    : QWidget(parent)
    , m_expanded(false)
{
    if (objectName().isEmpty())
        setObjectName("WZNotifyBarQt");
    resize(629, 34);
    setMaximumSize(C_MaxSize, C_MaxSize);
    setAutoFillBackground(false);
    setStyleSheet("QWidget \n{\nbackground-color: rgba(255,255,255,255);\n}");
    setWindowTitle(QCoreApplication::translate("WZNotifyBarQt", "Form"));

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(3);
    horizontalLayout->setContentsMargins(5, 2, 5, 2);

    warningIcon = make_bar_button(this, "warningIcon", ":/LibGui/images/32/Warning.png");
    warningIcon->setMinimumSize(0, 0);
    // It acts on nothing: no place for the keys.
    warningIcon->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(warningIcon, 0);

    notifyList = new WZTreeWidgetQt(this);
    notifyList->setObjectName("notifyList");
    notifyList->headerItem()->setText(0, "1");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    policy.setHeightForWidth(notifyList->sizePolicy().hasHeightForWidth());
    notifyList->setSizePolicy(policy);
    notifyList->setMaximumSize(C_MaxSize, 30);
    notifyList->setContextMenuPolicy(Qt::CustomContextMenu);
    notifyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notifyList->setIndentation(0);
    notifyList->setRootIsDecorated(false);
    notifyList->setHeaderHidden(true);
    // Its rows open a box when clicked: a click (on a row or on the list's
    // frame) takes no keys from the window's controls; Tab reaches it.
    notifyList->setFocusPolicy(Qt::TabFocus);
    // With the keys it is ringed (paintEvent): the rows' own colours hid
    // the style's mark of the current row, and Tab reached it showing
    // nothing.
    notifyList->installEventFilter(this);
    horizontalLayout->addWidget(notifyList, 1);

    expandButton = make_bar_button(this, "expandButton", C_GrowIcon);
    WZButtonBoxQt::make_tool_button(*expandButton);
    horizontalLayout->addWidget(expandButton, 0);

    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZNotifyBarQt::~WZNotifyBarQt() = default;

void WZNotifyBarQt::set_defaults(bool)
{
    m_expanded = false;
    connect(expandButton, &QPushButton::clicked, this, &WZNotifyBarQt::collapsed, Qt::UniqueConnection);
}

void WZNotifyBarQt::update_display()
{
    const int rows = notifyList->topLevelItemCount();
    if (rows > 0) {
        expandButton->setIcon(QIcon(m_expanded ? C_CollapseIcon : C_GrowIcon));
        show();
        int height = notifyList->item_height(notifyList->topLevelItem(0));
        if (rows == 1) {
            expandButton->hide();
        } else {
            expandButton->show();
            if (m_expanded) {
                height = notifyList->contents_height();
                const int limit = window()->height() / 2;
                if (height > limit)
                    height = limit;
            }
        }
        notifyList->setMinimumHeight(height);
        notifyList->setMaximumHeight(height);
    } else {
        hide();
    }
    setStyleSheet("background: white;");
}

void WZNotifyBarQt::collapsed()
{
    m_expanded = !m_expanded;
    update_display();
}

void WZNotifyBarQt::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    // A ring in the selection colour round the list with the keys, as the
    // strips' flat buttons have; drawn in the bar's margin beside the list,
    // it takes nothing of the one row's height.
    if (notifyList->hasFocus() && notifyList->isVisible()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(notifyList->geometry()).adjusted(-1, -1, 1, 1));
    }
}

bool WZNotifyBarQt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == notifyList && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void WZNotifyBarQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZNotifyBarQt", os, indent);
    d.add_entry("m_expanded", wz_bool_to_string(m_expanded));
}

std::ostream& operator<<(std::ostream& os, const WZNotifyBarQt& bar)
{
    bar.dump(os, 0);
    return os;
}
