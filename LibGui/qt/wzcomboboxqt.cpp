/*
 * Fills a combo box with items that carry an id as a QLine and turns a change of the current index
 * into a signal with that id. The loads and set_current_id block the box's signals while they
 * work, so that idSelected is left for changes made by the user or by a plain index change.
 */
#include "LibGui/qt/wzcomboboxqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/values/wzidstring.h"
#include "LibGui/base/wzwindow.h"

#include <QFocusEvent>
#include <QLine>

#include <ostream>

WZComboBoxQt::WZComboBoxQt(QWidget* parent)
    : QComboBox(parent)
{
    set_defaults(false);
}

WZComboBoxQt::~WZComboBoxQt() = default;

void WZComboBoxQt::set_defaults(bool)
{
    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(item_selected(int)));
}

void WZComboBoxQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZComboBoxQt", os, indent);
}

void WZComboBoxQt::add(const WZId& id, const std::string& text)
{
    // Qt makes the first item of an empty box current, so outside the loads this can emit
    // idSelected.
    addItem(QString::fromStdString(text), id.to_qline());
}

int WZComboBoxQt::load(const WZIdString& list, const WZId& current)
{
    blockSignals(true);
    clear();
    for (int i = 0; i < list.size(); ++i) {
        add(list.get_row_id(i), list.get_row_name(i));
        if (list.get_row_id(i) == current)
            setCurrentIndex(count() - 1);
    }
    blockSignals(false);
    return WZErrC_ok;
}

int WZComboBoxQt::load(const std::vector<std::string>& texts, const std::string& current)
{
    blockSignals(true);
    clear();
    if (texts.empty()) {
        setCurrentIndex(0);
    } else {
        bool matched = false;
        for (size_t i = 0; i < texts.size(); ++i) {
            add(WZId(static_cast<int>(i), -1, -1), texts[i]);
            if (texts[i] == current) {
                setCurrentIndex(count() - 1);
                matched = true;
            }
        }
        if (!matched)
            setCurrentIndex(0);
    }
    blockSignals(false);
    return WZErrC_ok;
}

WZId WZComboBoxQt::get_current_id() const
{
    // Without a current item the data is invalid and toLine gives a null QLine, so the result is
    // whatever id from_qline makes of four zeros.
    return WZId::from_qline(currentData(Qt::UserRole).toLine());
}

void WZComboBoxQt::set_current_id(const WZId& id)
{
    // Compares whole QLine values, so all parts of the id have to match.
    const int index = findData(id.to_qline(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    blockSignals(true);
    setCurrentIndex(index);
    blockSignals(false);
}

std::string WZComboBoxQt::get_text() const
{
    return currentText().toUtf8().toStdString();
}

void WZComboBoxQt::item_selected(int index)
{
    emit idSelected(WZId::from_qline(itemData(index, Qt::UserRole).toLine()));
}

void WZComboBoxQt::focusInEvent(QFocusEvent* event)
{
    // On touch builds a tap toggles between two choices instead of opening
    // the list.
    if (WZWindow::is_mobile() && event->reason() == Qt::MouseFocusReason && count() == 2) {
        // Signals are not blocked here, so the toggle is reported through idSelected like a choice
        // from the list. Giving up the focus lets the next tap arrive as a focus event again and
        // toggle back.
        setCurrentIndex(currentIndex() == 0 ? 1 : 0);
        event->accept();
        clearFocus();
    }
    QComboBox::focusInEvent(event);
}

std::ostream& operator<<(std::ostream& os, const WZComboBoxQt& box)
{
    box.dump(os, 0);
    return os;
}
