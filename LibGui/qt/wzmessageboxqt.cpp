#include "LibGui/qt/wzmessageboxqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/textstr/wzextract.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wzwindowholdqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
// Details shown by a Details button get this much room.
const int C_DetailsMinHeight = 200;
const int C_DetailsMaxHeight = 300;

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

QIcon standard_icon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

} // namespace

WZMessageBoxQt::WZMessageBoxQt(const WZIdList& ids, const std::string& key, const std::string& title,
                               const std::string& message, const std::string& details, const std::string& button1,
                               const std::string& button2, const std::string& button3, const std::string& button4,
                               const QIcon& icon, QWidget* parent)
    : QDialog(parent)
    , m_form()
    , m_button{button1, button2, button3, button4}
    , m_ids(ids)
    , m_key(key)
{
    setup_form();
    set_defaults(false);
    m_result = button1;
    setWindowTitle(QString::fromStdString(title));
    set_texts(*m_form.messageField, *m_form.detailsField, message, details);
    m_form.detailsField->hide();
    for (int i = 0; i < 4; ++i)
        setup_button(*m_form.button[i], m_form.buttonGroup[i], m_button[i], m_result);
    frame_default();
    m_form.iconLabel->setPixmap(icon.pixmap(m_form.iconLabel->size(), QIcon::Normal, QIcon::Off));
    fit_to_screen();
}

WZMessageBoxQt::~WZMessageBoxQt() = default;

void WZMessageBoxQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZMessageBoxQt");
    resize(473, 107);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumSize(QWIDGETSIZE_MAX, 1000000);
    setStyleSheet("QDialog\n{\nbackground: white\n}");
    setWindowTitle("Dialog");

    m_form.verticalLayout = new QVBoxLayout(this);
    m_form.verticalLayout->setObjectName("verticalLayout");
    m_form.verticalLayout->setSpacing(0);
    m_form.verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_form.messageFrame = new QFrame(this);
    m_form.messageFrame->setObjectName("messageFrame");
    m_form.messageFrame->setFrameShape(QFrame::NoFrame);
    m_form.horizontalLayout_6 = new QHBoxLayout(m_form.messageFrame);
    m_form.horizontalLayout_6->setObjectName("horizontalLayout_6");
    m_form.horizontalLayout_6->setSpacing(10);
    m_form.horizontalLayout_6->setContentsMargins(5, 5, 5, 0);
    m_form.iconLabel = new QLabel("Icon", m_form.messageFrame);
    m_form.iconLabel->setObjectName("iconLabel");
    m_form.iconLabel->setFixedSize(60, 60);
    m_form.iconLabel->setAlignment(Qt::AlignCenter);
    m_form.horizontalLayout_6->addWidget(m_form.iconLabel);
    // Wrapped, and as high as its lines: a message held to one line made a
    // box wider than a small screen, and a height of 60 cut off the lines
    // of a message with paths.
    m_form.messageField = new WZWrappedTextQt("TextLabel", m_form.messageFrame);
    m_form.messageField->setObjectName("messageField");
    m_form.horizontalLayout_6->addWidget(m_form.messageField, 1);
    m_form.verticalLayout->addWidget(m_form.messageFrame);

    // The box's usual least width, which a narrower screen takes from it.
    m_form.verticalLayout->addItem(new QSpacerItem(415, 0, QSizePolicy::Preferred, QSizePolicy::MinimumExpanding));

    m_form.detailsField = new QTextBrowser(this);
    m_form.detailsField->setObjectName("detailsField");
    m_form.detailsField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_form.detailsField->setMaximumSize(QWIDGETSIZE_MAX, 1);
    m_form.detailsField->setFocusPolicy(Qt::ClickFocus);
    m_form.detailsField->setFrameShape(QFrame::Box);
    m_form.detailsField->setLineWidth(2);
    m_form.verticalLayout->addWidget(m_form.detailsField, 1);

    m_form.buttonFrame = new QFrame(this);
    m_form.buttonFrame->setObjectName("buttonFrame");
    m_form.buttonFrame->setFrameShape(QFrame::NoFrame);
    m_form.horizontalLayout_2 = new QHBoxLayout(m_form.buttonFrame);
    m_form.horizontalLayout_2->setObjectName("horizontalLayout_2");
    m_form.horizontalLayout_2->setSpacing(0);
    m_form.horizontalLayout_2->setContentsMargins(0, 5, 0, 10);
    // The fourth key's button stands leftmost, the first's rightmost; each
    // sits between two spacers in its own group, so a hidden group takes
    // its room with it and the rest share the row evenly.
    const char* const buttonTexts[4] = {"Button1", "Button2", "Button3", "Button 4"};
    const char* const groupLayouts[4] = {"horizontalLayout", "horizontalLayout_3", "horizontalLayout_4",
                                         "horizontalLayout_5"};
    for (int i = 3; i >= 0; --i) {
        QWidget* group = new QWidget(m_form.buttonFrame);
        group->setObjectName(QString("button%1group").arg(i + 1));
        auto* layout = new QHBoxLayout(group);
        layout->setObjectName(groupLayouts[i]);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        const int spacerWidth = (i == 0 || i == 3) ? 31 : 30;
        layout->addItem(new QSpacerItem(spacerWidth, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        auto* button = new QPushButton(buttonTexts[i], group);
        button->setObjectName(QString("button%1").arg(i + 1));
        button->setStyleSheet("QPushButton\n{\ncolor: darkgreen\n}");
        // The button with the keys is the default, drawn framed: Return and
        // Enter press the button the box frames.
        button->setAutoDefault(true);
        button->setDefault(false);
        layout->addWidget(button);
        layout->addItem(new QSpacerItem(spacerWidth, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_form.horizontalLayout_2->addWidget(group);
        m_form.buttonGroup[i] = group;
        m_form.button[i] = button;
    }
    m_form.verticalLayout->addWidget(m_form.buttonFrame);

    // on_buttonN_pressed run when a button goes down, not on its release.
    QMetaObject::connectSlotsByName(this);
}

void WZMessageBoxQt::set_defaults(bool)
{
}

std::ostream& WZMessageBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZMessageBoxQt", os, indent);
    return os;
}

std::string WZMessageBoxQt::start(const std::string& title, const std::string& message, const std::string& details,
                                  const std::string& button1, const std::string& button2, const std::string& button3,
                                  const std::string& button4, const QIcon& icon, QWidget* parent)
{
    if (WZWindow::is_mobile())
        return WZMessageBoxMQt::start(message, details, button1, button2, button3, button4, icon, parent);
    // On the heap: the parent may go while the box runs, and takes the box
    // with it.
    QPointer<WZMessageBoxQt> box(
        new WZMessageBoxQt(WZIdList(), "", title, message, details, button1, button2, button3, button4, icon, parent));
    box->update_display();
    bool ended = false;
    {
        const WZWindowHoldQt::Box held(*box);
        if (!held.ended())
            box->exec();
        ended = held.ended();
    }
    if (box.isNull())
        return "";
    // A box an end closed was not answered: its preset is no answer.
    const std::string result = ended ? std::string() : box->m_result;
    delete box.data();
    return result;
}

std::string WZMessageBoxQt::question(const std::string& title, const std::string& message, const std::string& button1,
                                     const std::string& button2, const std::string& button3, QWidget* parent)
{
    return start(title, message, "", button1, button2, button3, "", question_icon(), parent);
}

std::string WZMessageBoxQt::question(const std::string& title, const std::string& message, const std::string& button1,
                                     const std::string& button2, QWidget* parent)
{
    return start(title, message, "", button1, button2, "", "", question_icon(), parent);
}

std::string WZMessageBoxQt::question(const std::string& title, const std::string& message, const std::string& button1,
                                     const std::string& button2, const std::string& button3, const std::string& button4,
                                     QWidget* parent)
{
    return start(title, message, "", button1, button2, button3, button4, question_icon(), parent);
}

void WZMessageBoxQt::information(const std::string& title, const std::string& message, QWidget* parent)
{
    const QIcon icon = standard_icon(QStyle::SP_MessageBoxInformation);
    if (WZWindow::is_mobile()) {
        WZMessageBoxMQt::show_over(WZIdList(), "", message, "", C_Ok, "", "", "", icon, parent);
        return;
    }
    QPointer<WZMessageBoxQt> box(
        new WZMessageBoxQt(WZIdList(), "", title, message, "", C_Ok, "", "", "", icon, parent));
    run(*box);
    delete box.data();
}

void WZMessageBoxQt::run(QDialog& box)
{
    const WZWindowHoldQt::Box held(box);
    if (!held.ended())
        box.exec();
}

std::string WZMessageBoxQt::construct_key(const std::string& label, bool isDefault, bool isEscape,
                                          const std::string& tooltip, const std::string& shortcut)
{
    // Built from the plain texts: keys are made with this at start-up.
    std::string key = label;
    const auto append = [&key](const char* token, const std::string& value) {
        key += C_KeySeparatorText;
        key += token;
        key += value;
    };
    if (isDefault)
        append(C_KeyDefaultText, "");
    if (isEscape)
        append(C_KeyEscapeText, "");
    if (!tooltip.empty())
        append(C_KeyTooltipText, tooltip);
    if (!shortcut.empty())
        append(C_KeyShortcutText, shortcut);
    return key;
}

void WZMessageBoxQt::set_texts(QLabel& messageField, QTextBrowser& detailsField, const std::string& message,
                               const std::string& details)
{
    messageField.setTextFormat(Qt::PlainText);
    messageField.setText(QString::fromStdString(message));
    detailsField.setOpenLinks(false);
    detailsField.setPlainText(QString::fromStdString(details));
}

void WZMessageBoxQt::setup_button(QPushButton& button, QWidget* group, const std::string& spec, std::string& result)
{
    const std::vector<std::string> fields = wz_tokenise(spec, C_KeySeparator[0]);
    if (fields.empty() || fields[0].empty()) {
        if (group != nullptr)
            group->hide();
        else
            button.hide();
        return;
    }
    button.setText(QString::fromStdString(fields[0]));
    bool isDefault = false;
    for (size_t i = 1; i < fields.size(); ++i) {
        const std::string& mark = fields[i];
        if (mark == C_KeyDefault) {
            button.setDefault(true);
            isDefault = true;
        } else if (mark == C_KeyEscape) {
            button.setShortcut(QKeySequence(Qt::Key_Escape));
            result = spec;
        } else if (starts_with(mark, C_KeyTooltip)) {
            button.setToolTip(QString::fromStdString(mark.substr(C_KeyTooltip.size())));
        } else if (starts_with(mark, C_KeyShortcut)) {
            // A text Qt cannot read gives an empty sequence: no shortcut.
            button.setShortcut(QKeySequence::fromString(QString::fromStdString(mark.substr(C_KeyShortcut.size())),
                                                        QKeySequence::PortableText));
        }
    }
    if (!isDefault && result.empty())
        result = spec;
}

void WZMessageBoxQt::fit_to_screen()
{
    // As wide as the text and buttons ask, never wider than the free area
    // of the screen the box opens on (its parent's), and as high as the
    // text then takes; the buttons side by side while they fit that width,
    // else one above the other. A message too long for the screen's height
    // scrolls down in its place, the buttons below it in view.
    QWidget* over = parentWidget();
    const QRect room = WZScreenQt::available_geometry(over != nullptr ? *over->window() : *this);
    m_form.verticalLayout->activate();
    if (room.isValid() && m_form.buttonFrame->minimumSizeHint().width() > room.width()) {
        m_form.horizontalLayout_2->setDirection(QBoxLayout::TopToBottom);
        m_form.verticalLayout->activate();
    }
    int width = std::max(sizeHint().width(), minimumSizeHint().width());
    if (room.isValid())
        width = std::min(width, room.width());
    int height = m_form.verticalLayout->totalHeightForWidth(width);
    if (room.isValid() && height > room.height()) {
        height = room.height();
        WZWrappedTextQt::scroll_in_place(*m_form.messageField, *m_form.horizontalLayout_6, "messageScroll");
        // The text takes the height the buttons leave.
        m_form.verticalLayout->setStretchFactor(m_form.messageFrame, 1);
    }
    resize(width, height);
}

void WZMessageBoxQt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    frame_default();
}

void WZMessageBoxQt::frame_default()
{
    // The button marked Default, else the preset answer's: the keys start
    // there, so that Return presses the button drawn framed (a box whose
    // keys started on its first button drew that one framed, while Return
    // pressed the default or nothing).
    QPushButton* framed = nullptr;
    for (int i = 0; i < 4 && framed == nullptr; ++i)
        if (!m_form.button[i]->text().isEmpty() && m_form.buttonGroup[i]->isVisibleTo(this)
            && m_form.button[i]->isDefault())
            framed = m_form.button[i];
    for (int i = 0; i < 4 && framed == nullptr; ++i)
        if (m_button[i] == m_result && m_form.buttonGroup[i]->isVisibleTo(this))
            framed = m_form.button[i];
    if (framed != nullptr)
        framed->setFocus(Qt::OtherFocusReason);
}

bool WZMessageBoxQt::handle_details(QPushButton* button)
{
    if (button->text() != QString::fromStdString(C_Details))
        return false;
    if (!m_form.detailsField->isHidden()) {
        m_form.detailsField->hide();
    } else {
        m_form.detailsField->setMinimumHeight(C_DetailsMinHeight);
        m_form.detailsField->setMaximumHeight(C_DetailsMaxHeight);
        m_form.detailsField->show();
    }
    return true;
}

void WZMessageBoxQt::do_emit()
{
    WZMessageBoxQt::emit_answer(*this, m_result, m_ids, m_key);
}

int WZMessageBoxQt::update_display()
{
    return WZErrC_ok;
}

QIcon WZMessageBoxQt::question_icon()
{
    return standard_icon(QStyle::SP_MessageBoxQuestion);
}

void WZMessageBoxQt::button_pressed(int index)
{
    m_result = m_button[index];
    if (handle_details(m_form.button[index]))
        return;
    do_emit();
    done(1);
}

void WZMessageBoxQt::on_button1_pressed()
{
    button_pressed(0);
}

void WZMessageBoxQt::on_button2_pressed()
{
    button_pressed(1);
}

void WZMessageBoxQt::on_button3_pressed()
{
    button_pressed(2);
}

void WZMessageBoxQt::on_button4_pressed()
{
    button_pressed(3);
}
