#include "LibDatabase/qt/wzscriptprompterqt.h"

#include <QtCore/QStringList>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>

bool WZScriptPrompterQt::prompt_text(const std::string& title, const std::string& label, const std::string& text,
                                     std::string& answer)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(nullptr, QString::fromStdString(title), QString::fromStdString(label),
                                                  QLineEdit::Normal, QString::fromStdString(text), &ok);
    if (ok)
        answer = entered.toStdString();
    return ok;
}

bool WZScriptPrompterQt::prompt_choice(const std::string& title, const std::string& label,
                                       const std::vector<std::string>& items, int current, bool editable,
                                       std::string& answer)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(nullptr, QString::fromStdString(title), QString::fromStdString(label),
                                                 list, current, editable, &ok);
    if (ok)
        answer = chosen.toStdString();
    return ok;
}
