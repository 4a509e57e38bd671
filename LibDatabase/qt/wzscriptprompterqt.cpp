#include "LibDatabase/qt/wzscriptprompterqt.h"

#include "LibDatabase/qt/wzaddressquestionqt.h"
#include "LibDatabase/qt/wzscriptstripqt.h"
#include "LibGui/qt/wzwindowholdqt.h"

#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QLabel>

namespace {

// The dialog of one prompt; its label shows the text as it is, so that a
// label holding markup (an image of a local file) is not rendered.
void set_up(QInputDialog& dialog, const std::string& title, const std::string& label)
{
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QString::fromStdString(label));
    for (QLabel* shown : dialog.findChildren<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
}

} // namespace

bool WZScriptPrompterQt::prompt_text(const std::string& title, const std::string& label, const std::string& text,
                                     std::string& answer)
{
    QInputDialog dialog;
    set_up(dialog, title, label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(QString::fromStdString(text));
    if (!run(dialog))
        return false;
    answer = dialog.textValue().toStdString();
    return true;
}

bool WZScriptPrompterQt::prompt_choice(const std::string& title, const std::string& label,
                                       const std::vector<std::string>& items, int current, bool editable,
                                       std::string& answer)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    QInputDialog dialog;
    set_up(dialog, title, label);
    dialog.setComboBoxItems(list);
    dialog.setComboBoxEditable(editable);
    if (current >= 0 && current < list.size())
        dialog.setTextValue(list.at(current));
    if (!run(dialog))
        return false;
    answer = dialog.textValue().toStdString();
    return true;
}

bool WZScriptPrompterQt::ask_address(const std::string& title, const std::string& question)
{
    WZAddressQuestionQt dialog(title, question);
    return run(dialog);
}

void WZScriptPrompterQt::close_open()
{
    if (m_open)
        m_open->reject();
}

bool WZScriptPrompterQt::run(QDialog& dialog)
{
    // Modal to its own window only: without a parent it blocks none of the
    // program's other windows, where an application-modal dialog held back
    // the window system's Close of the document window, and every shortcut
    // of it.
    dialog.setWindowModality(Qt::WindowModal);
    // The application's Quit of the window whose code asked (the one
    // waiting for it) acts by its shortcut in the prompt too.
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        const auto* strip = shown->findChild<WZScriptStripQt*>();
        if (strip != nullptr && strip->is_waiting())
            WZWindowHoldQt::lend_quit(dialog, *shown);
    }
    const QPointer<QDialog> outer = m_open;
    m_open = &dialog;
    const int result = dialog.exec();
    m_open = outer;
    return result == QDialog::Accepted;
}

void WZScriptPrompterQt::install_default()
{
    static WZScriptPrompterQt prompter;
    if (WZScriptPrompter::installed() == nullptr)
        WZScriptPrompter::install(&prompter);
}
