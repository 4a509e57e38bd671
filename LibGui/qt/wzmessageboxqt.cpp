#include "LibGui/qt/wzmessageboxqt.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {
QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

std::vector<std::string> split_key(const std::string& key)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = key.find('#', start);
        parts.push_back(key.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

WZMessageBoxQt::WZMessageBoxQt(QWidget* parent)
    : QDialog(parent)
{
}

WZMessageBoxQt::~WZMessageBoxQt() = default;

std::string WZMessageBoxQt::question(const std::string& title, const std::string& text, const std::string& button1,
                                     const std::string& button2, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, qt_text(title), qt_text(text), QMessageBox::NoButton, parent);
    std::string answer;
    bool haveEscape = false;
    std::vector<std::pair<QAbstractButton*, std::string>> buttons;
    for (const std::string& key : {button1, button2}) {
        const std::vector<std::string> parts = split_key(key);
        if (parts.empty() || parts[0].empty())
            continue; // an empty label stands for no button
        QPushButton* button = box.addButton(qt_text(parts[0]), QMessageBox::ActionRole);
        bool isDefault = false;
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& token = parts[i];
            if (token == C_KeyDefault) {
                box.setDefaultButton(button);
                isDefault = true;
            } else if (token == C_KeyEscape) {
                button->setShortcut(QKeySequence(Qt::Key_Escape));
                box.setEscapeButton(button);
                answer = key;
                haveEscape = true;
            } else if (starts_with(token, C_KeyTooltip)) {
                button->setToolTip(qt_text(token.substr(C_KeyTooltip.size())));
            } else if (starts_with(token, C_KeyShortcut)) {
                button->setShortcut(QKeySequence(qt_text(token.substr(C_KeyShortcut.size()))));
            }
        }
        if (!haveEscape && !isDefault && answer.empty())
            answer = key;
        buttons.emplace_back(button, key);
    }
    box.exec();
    for (const auto& entry : buttons) {
        if (box.clickedButton() == entry.first)
            return entry.second;
    }
    return answer;
}
