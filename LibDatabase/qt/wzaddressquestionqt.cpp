#include "LibDatabase/qt/wzaddressquestionqt.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {
// What the window system adds around a window (its frame and title bar),
// kept free on the screen.
const QSize C_WindowFrame(32, 64);
const int C_IconPx = 48;
} // namespace

WZAddressQuestionQt::WZAddressQuestionQt(const std::string& title, const std::string& question, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("WZAddressQuestionQt");
    setWindowTitle(QString::fromStdString(title));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(C_IconPx, C_IconPx));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // The address comes from the document: plain text, never rich text,
    // and no line of it wrapped or cut.
    m_text = new QLabel;
    m_text->setObjectName("questionText");
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setText(QString::fromStdString(question));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll = new QScrollArea(this);
    // Read, not worked: no Tab stop, which showed the focus nowhere (the
    // wheel and the scroll bars still scroll a long question).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_text);

    m_no = new QPushButton("No", this);
    m_no->setObjectName("noButton");
    m_no->setAutoDefault(false);
    m_no->setDefault(true);
    m_yes = new QPushButton("Yes", this);
    m_yes->setObjectName("yesButton");
    m_yes->setAutoDefault(false);
    m_yes->setDefault(false);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    m_no->installEventFilter(this);
    m_yes->installEventFilter(this);

    auto* message = new QHBoxLayout;
    message->addWidget(icon, 0, Qt::AlignTop);
    message->addWidget(m_scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message, 1);
    layout->addLayout(buttons);

    setTabOrder(m_no, m_yes);
    m_no->setFocus();
    fit_to_screen();
}

WZAddressQuestionQt::~WZAddressQuestionQt() = default;

void WZAddressQuestionQt::keyPressEvent(QKeyEvent* event)
{
    // Reached from every child that leaves a key alone: Yes leaves Return
    // and Enter, as it is never a default button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_N:
        event->accept();
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool WZAddressQuestionQt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_no || watched == m_yes)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WZAddressQuestionQt::fit_to_screen()
{
    // A parentless dialog opens on the screen under the pointer.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QSize available = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
    const QSize text = m_text->sizeHint();
    // The room the box takes beside the text: margins, icon and buttons.
    const QSize beside = layout()->sizeHint() - m_scroll->sizeHint();
    const QSize room = (available - beside - C_WindowFrame).expandedTo(QSize(C_IconPx, C_IconPx));
    QSize shown = text.boundedTo(room);
    // A scroll bar takes room from the other side.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (shown.height() < text.height())
        shown.setWidth(std::min(room.width(), shown.width() + bar));
    if (shown.width() < text.width())
        shown.setHeight(std::min(room.height(), shown.height() + bar));
    m_scroll->setMinimumSize(shown);
    setMaximumSize(available - C_WindowFrame);
    resize(sizeHint());
}
