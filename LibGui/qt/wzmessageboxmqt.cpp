/*
 * Asks a question in a widget laid over a whole window and reports the text of the pressed button
 * as the answer. show_over creates the box, fits it to the window and returns at once, while start
 * also waits in an event loop of its own and returns the answer. Every click ends in
 * button_pressed, which records the text in m_result and then either toggles the details or emits
 * the answer and closes the box. The box deletes itself on closing, and that deletion is what ends
 * the wait in start.
 */
#include "LibGui/qt/wzmessageboxmqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/qt/wzmessageboxqt.h"

#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

WZMessageBoxMQt::WZMessageBoxMQt(const WZIdList& ids, const std::string& key, const std::string& message,
                                 const std::string& details, const std::string& button1, const std::string& button2,
                                 const std::string& button3, const std::string& button4, const QIcon& icon,
                                 QWidget* parent)
    : QWidget(parent)
    , m_form()
    , m_button{button1, button2, button3, button4}
    , m_ids(ids)
    , m_key(key)
{
    setup_form();
    set_defaults(false);
    // The first button's text is the preset answer. It must be set before the loop below, which
    // passes it to setup_button.
    m_result = button1;
    // Closing also deletes the box, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    WZMessageBoxQt::set_texts(*m_form.messageField, *m_form.detailsField, message, details);
    // The details stay hidden until a details button is pressed; see handle_details.
    m_form.detailsField->hide();
    // The order matters: handlers, m_button and m_form.button share one index, so entry 2 is the
    // third button in all three.
    void (WZMessageBoxMQt::*const handlers[4])() = {
        &WZMessageBoxMQt::button1_pressed, &WZMessageBoxMQt::button2_pressed, &WZMessageBoxMQt::button3_pressed,
        &WZMessageBoxMQt::button4_pressed};
    for (int i = 0; i < 4; ++i) {
        WZMessageBoxQt::setup_button(*m_form.button[i], nullptr, m_button[i], m_result);
        connect(m_form.button[i], &QPushButton::clicked, this, handlers[i]);
    }
    // Leaves 5 pixels free on each side: a label of 60 by 60 gets an icon of at most 50 by 50. The
    // label does not scale its contents, so the pixmap keeps this size if the label grows later.
    const QSize iconSize = m_form.iconLabel->size() - QSize(10, 10);
    m_form.iconLabel->setPixmap(icon.pixmap(iconSize, QIcon::Normal, QIcon::Off));
}

WZMessageBoxMQt::~WZMessageBoxMQt() = default;

// Builds two nested frames: borderFrame fills the box, and mainFrame, the visible panel with icon,
// message, details and buttons, sits in its middle. The parents own all the widgets.
void WZMessageBoxMQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZMessageBoxMQt");
    resize(432, 397);
    setWindowTitle("Dialog");
    m_form.verticalLayout_3 = new QVBoxLayout(this);
    m_form.verticalLayout_3->setObjectName("verticalLayout_3");
    m_form.verticalLayout_3->setSpacing(0);
    m_form.verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    m_form.borderFrame = new QFrame(this);
    m_form.borderFrame->setObjectName("borderFrame");
    m_form.borderFrame->setFrameShape(QFrame::StyledPanel);
    m_form.borderFrame->setFrameShadow(QFrame::Raised);
    // An alpha of 150 out of 255 is about 59 percent white, so the window beneath shows through
    // faintly.
    m_form.borderFrame->setStyleSheet("QFrame\n{\n  background: rgba(255,255,255,150)\n}");
    m_form.verticalLayout_3->addWidget(m_form.borderFrame);
    m_form.verticalLayout_2 = new QVBoxLayout(m_form.borderFrame);
    m_form.verticalLayout_2->setObjectName("verticalLayout_2");
    m_form.verticalLayout_2->setSpacing(0);
    m_form.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    // This expanding spacer and its equal below the row share the spare height, which centres the
    // panel vertically. The pair inside the row does the same for the width.
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 39, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_form.horizontalLayout_3 = new QHBoxLayout();
    m_form.horizontalLayout_3->setObjectName("horizontalLayout_3");
    m_form.horizontalLayout_3->setSpacing(0);
    m_form.verticalLayout_2->addLayout(m_form.horizontalLayout_3);
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 39, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_form.horizontalLayout_3->addItem(new QSpacerItem(34, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form.mainFrame = new QFrame(m_form.borderFrame);
    m_form.mainFrame->setObjectName("mainFrame");
    m_form.mainFrame->setFrameShape(QFrame::StyledPanel);
    m_form.mainFrame->setFrameShadow(QFrame::Raised);
    m_form.mainFrame->setLineWidth(2);
    // The rule is tied to the object name because labels and text browsers are QFrames too; a
    // plain QFrame rule would give each of them the green border. Renaming the frame would lose
    // the style.
    m_form.mainFrame->setStyleSheet("QFrame#mainFrame\n{\n    background: rgba(255,255,255,255);\n"
                                    "    border: 2px solid green;\n    border-radius: 20px;\n}");
    m_form.horizontalLayout_3->addWidget(m_form.mainFrame);
    m_form.horizontalLayout_3->addItem(new QSpacerItem(33, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_form.verticalLayout = new QVBoxLayout(m_form.mainFrame);
    m_form.verticalLayout->setObjectName("verticalLayout");
    m_form.verticalLayout->setSpacing(0);
    m_form.verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_form.horizontalLayout_2 = new QHBoxLayout();
    m_form.horizontalLayout_2->setObjectName("horizontalLayout_2");
    m_form.horizontalLayout_2->setSpacing(10);
    m_form.horizontalLayout_2->setContentsMargins(10, 10, 10, 10);
    m_form.iconLabel = new QLabel(m_form.mainFrame);
    m_form.iconLabel->setObjectName("iconLabel");
    m_form.iconLabel->setMinimumSize(60, 60);
    m_form.iconLabel->setMaximumSize(10000, 10000);
    m_form.iconLabel->setScaledContents(false);
    m_form.iconLabel->setAlignment(Qt::AlignCenter);
    m_form.horizontalLayout_2->addWidget(m_form.iconLabel);
    m_form.messageField = new QLabel("Details of the message.", m_form.mainFrame);
    m_form.messageField->setObjectName("messageField");
    // The label is itself a QFrame and would otherwise take on borderFrame's half-transparent
    // background.
    m_form.messageField->setStyleSheet("QLabel { background: white }");
    m_form.messageField->setWordWrap(true);
    // The stretch of 1 gives the spare width to the message and not to the icon.
    m_form.horizontalLayout_2->addWidget(m_form.messageField, 1);
    m_form.verticalLayout->addLayout(m_form.horizontalLayout_2);

    m_form.detailsField = new QTextBrowser(m_form.mainFrame);
    m_form.detailsField->setObjectName("detailsField");
    m_form.verticalLayout->addWidget(m_form.detailsField);

    m_form.buttonLayout = new QVBoxLayout();
    m_form.buttonLayout->setObjectName("buttonLayout");
    m_form.buttonLayout->setSpacing(0);
    const char* const texts[4] = {"Button1", "Button2", "Button3", "Button 4"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(texts[i], m_form.mainFrame);
        // Object names count from 1, the array from 0: index 0 is button1.
        button->setObjectName(QString("button%1").arg(i + 1));
        button->setMinimumHeight(40);
        button->setFlat(true);
        m_form.buttonLayout->addWidget(button);
        m_form.button[i] = button;
    }
    m_form.button[1]->setStyleSheet("");
    m_form.button[3]->setAutoDefault(false);
    m_form.verticalLayout->addLayout(m_form.buttonLayout);
}

void WZMessageBoxMQt::set_defaults(bool)
{
}

void WZMessageBoxMQt::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZMessageBoxMQt", os, indent);
}

WZMessageBoxMQt* WZMessageBoxMQt::show_over(const WZIdList& ids, const std::string& key, const std::string& message,
                                            const std::string& details, const std::string& button1,
                                            const std::string& button2, const std::string& button3,
                                            const std::string& button4, const QIcon& icon, QWidget* parent)
{
    // Goes up to the top-level window, so the overlay covers all of it even when a small inner
    // widget asks.
    QWidget* window = parent != nullptr ? parent->window() : nullptr;
    auto* box = new WZMessageBoxMQt(ids, key, message, details, button1, button2, button3, button4, icon, window);
    // A child added to a window that is already on screen stays hidden until it is shown
    // explicitly.
    box->show();
    // The position is relative to the window: one of 800 by 600 gets a box at 0, 0 of that same
    // size. Without a parent the box is a window of its own and keeps its form's size.
    if (window != nullptr)
        box->setGeometry(0, 0, window->width(), window->height());
    // Puts the box above its sibling widgets, so that it covers them.
    box->raise();
    box->update_display();
    return box;
}

std::string WZMessageBoxMQt::start(const std::string& message, const std::string& details, const std::string& button1,
                                   const std::string& button2, const std::string& button3, const std::string& button4,
                                   const QIcon& icon, QWidget* parent)
{
    // Puts the on-screen keyboard away, if there is one, before the question appears.
    if (QInputMethod* keyboard = QGuiApplication::inputMethod())
        keyboard->hide();
    QPointer<WZMessageBoxMQt> box = show_over(WZIdList(), "", message, details, button1, button2, button3, button4,
                                              icon, parent);
    // Copied before waiting, because the box and its m_result are gone once the loop ends.
    std::string answer = box->m_result;
    // The overlay does not block, so the question waits here for the click
    // (or for the box to go without one, which leaves the preset answer).
    QEventLoop loop;
    // The loop is the context object, so the connection ends with it. It is declared after answer
    // and destroyed first, hence the captured reference cannot outlive its variable.
    connect(box.data(), &WZMessageBoxMQt::sig_complete_key, &loop,
            [&answer](const std::string& result, const std::string&) { answer = result; });
    // Waiting for the deletion and not for the answer also ends the wait when the parent window is
    // destroyed and takes the box along.
    connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return answer;
}

// Recognises the details button by its text, so it may stand in any of the four places. True means
// the click is dealt with and the box stays open.
bool WZMessageBoxMQt::handle_details(QPushButton* button)
{
    if (button->text() != QString::fromStdString(WZMessageBox::C_Details))
        return false;
    // isHidden tells whether the field itself was hidden, even while its parents are not on
    // screen, so this reliably flips the state.
    m_form.detailsField->setVisible(m_form.detailsField->isHidden());
    return true;
}

void WZMessageBoxMQt::do_emit()
{
    // Ids and key travel with the answer, so a receiver can tell which question it belongs to;
    // start passes both empty.
    WZMessageBoxQt::emit_answer(*this, m_result, m_ids, m_key);
}

int WZMessageBoxMQt::update_display()
{
    // Moves the keyboard focus from the window beneath to the first button.
    m_form.button[0]->setFocus();
    return WZErrC_ok;
}

// Common path of the four buttons. A details press changes m_result as well, but emits nothing, so
// the answer held by start stays as it was.
void WZMessageBoxMQt::button_pressed(int index)
{
    m_result = m_button[index];
    if (handle_details(m_form.button[index]))
        return;
    do_emit();
    // Comes after the emit, so receivers still find the box alive; closing it leads to its
    // deletion.
    close();
}

// The four slots differ only in the index they pass, one less than the number in the name:
// button3_pressed passes 2.
void WZMessageBoxMQt::button1_pressed()
{
    button_pressed(0);
}

void WZMessageBoxMQt::button2_pressed()
{
    button_pressed(1);
}

void WZMessageBoxMQt::button3_pressed()
{
    button_pressed(2);
}

void WZMessageBoxMQt::button4_pressed()
{
    button_pressed(3);
}
