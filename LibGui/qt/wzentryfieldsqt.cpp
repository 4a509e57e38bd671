/*
 * Builds the hours, minutes and seconds row for an entry widget and holds the rules for typing in
 * it. The entry calls build_hms_row once, then, on each edit, reads numbers with read_number and
 * uses is_complete to decide whether move_to should pass the focus on. No state is kept here; the
 * row's pointers live in the caller's struct.
 */
#include "LibGui/qt/wzentryfieldsqt.h"

#include "LibGui/qt/wzlineeditqt.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

// The owner must not have a layout yet. The widgets become its children, so Qt deletes them with
// it.
void WZEntryFieldsQt::build_hms_row(QWidget* owner, const char* context, HmsRow& row)
{
    row.horizontalLayout = new QHBoxLayout(owner);
    row.horizontalLayout->setObjectName("horizontalLayout");
    row.horizontalLayout->setSpacing(0);
    row.horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto field = [&](const char* name, const char* placeholder) {
        auto* edit = new WZLineEditQt(owner);
        edit->setObjectName(name);
        edit->setMinimumSize(40, 0);
        edit->setMaximumSize(50, QWIDGETSIZE_MAX);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setMaxLength(2);
        edit->setPlaceholderText(QCoreApplication::translate(context, placeholder));
        row.horizontalLayout->addWidget(edit);
        return edit;
    };
    auto separator = [&](const char* name, const char* text) {
        auto* label = new QLabel(owner);
        label->setObjectName(name);
        label->setText(*text == '\0' ? QString() : QCoreApplication::translate(context, text));
        row.horizontalLayout->addWidget(label);
        return label;
    };
    // Creation order sets both the left-to-right places and Qt's default tab order.
    row.hoursField = field("hoursField", "HH");
    row.hoursSeparator = separator("hoursSeparator", ":");
    row.minutesField = field("minutesField", "MM");
    row.minutesSeparator = separator("minutesSeparator", ":");
    row.secondsField = field("secondsField", "SS");
    row.secondsSeparator = separator("secondsSeparator", "");
}

bool WZEntryFieldsQt::is_complete(const QString& text, int highestFirst)
{
    // With highestFirst 5, "6" is complete and "5" is not; a single non-digit converts to 0 and
    // waits.
    return (text.length() == 1 && text.toInt() > highestFirst) || text.length() >= 2;
}

int WZEntryFieldsQt::read_number(const WZLineEditQt* field, int limit)
{
    const int value = field->text().toInt(nullptr, 10);
    // Out of range gives 0, not the nearest limit: with limit 59, "75" reads 0.
    return value < 0 || value > limit ? 0 : value;
}

void WZEntryFieldsQt::move_to(WZLineEditQt* field)
{
    field->setFocus(Qt::OtherFocusReason);
    // With the old text selected, the next digit typed replaces it.
    field->selectAll();
}
