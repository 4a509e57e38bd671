#include "LibGui/qt/wzbuttonboxqt.h"

#include "LibGui/base/wzwindow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

WZButtonBoxQt::WZButtonBoxQt(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_layout(new QHBoxLayout(this))
    , m_link(nullptr)
{
}

WZButtonBoxQt::~WZButtonBoxQt() = default;

QPushButton* WZButtonBoxQt::add_button(const std::string& text, const std::string& icon, const std::string& tooltip,
                                       bool atStart, bool spacer, const std::string& slot, const std::string& shortcut,
                                       QObject* receiver)
{
    auto* button = new QPushButton(this);
    if (!text.empty())
        button->setText(QString::fromUtf8(text.c_str()));
    else
        button->setIcon(QIcon(QString::fromUtf8(icon.c_str())));
    if (!tooltip.empty())
        button->setToolTip(QString::fromUtf8(tooltip.c_str()));
    if (!shortcut.empty())
        button->setShortcut(QKeySequence(QString::fromUtf8(shortcut.c_str())));
    if (receiver != nullptr && !slot.empty())
        connect(button, SIGNAL(clicked()), receiver, slot.c_str());
    const int end = atStart ? 0 : m_layout->count() - 1;
    const bool endIsStretch = m_layout->count() > 0 && m_layout->itemAt(end)->spacerItem() != nullptr;
    if (m_layout->count() == 0 || (spacer && !endIsStretch)) {
        if (atStart)
            m_layout->insertStretch(0);
        else
            m_layout->addStretch();
    }
    if (atStart)
        m_layout->insertWidget(0, button);
    else
        m_layout->addWidget(button);
    return button;
}

void WZButtonBoxQt::add_okcancel(const std::string& okSlot, const std::string& cancelSlot, QWidget* receiver)
{
    QPushButton* ok = add_button(WZWindow::is_mobile() ? "Done" : "Ok", "", "Save your changes and close this screen.",
                                 false, false, okSlot, "", receiver);
    if (!WZWindow::is_mobile()) {
        ok->setDefault(true);
        ok->setAutoDefault(true);
    }
    add_button("Cancel", "", "Throw away the changes and close this screen.", false, false, cancelSlot, "", receiver);
}

QPushButton* WZButtonBoxQt::add_help(WZWindow& window, const std::string& manual, const std::string& summary)
{
    window.set_manual(manual, summary);
    return add_button("Help", "", "", true, false, "", "F1", nullptr);
}

WZButtonBoxQt* WZButtonBoxQt::set_link(WZButtonBoxQt* other)
{
    if (other == nullptr)
        return this;
    m_link = other;
    other->hide();
    return this;
}

QPushButton* WZButtonBoxQt::find_button(const std::string& text) const
{
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text().toStdString() == text)
            return button;
    return nullptr;
}
