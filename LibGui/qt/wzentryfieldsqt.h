#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;
class WZLineEditQt;

// The short numeric fields of the compact entries (time of day, duration,
// date) and their typing rule: a field is complete, and the focus moves on,
// after a first digit that no second digit could follow, or after two.
class WZEntryFieldsQt
{
public:
    // The row of hours, minutes and seconds that the time and duration
    // entries share, in this order.
    struct HmsRow
    {
        QHBoxLayout* horizontalLayout;
        WZLineEditQt* hoursField;
        QLabel* hoursSeparator;
        WZLineEditQt* minutesField;
        QLabel* minutesSeparator;
        WZLineEditQt* secondsField;
        QLabel* secondsSeparator;
    };
    // Lays the row out on the owner in a box with no spacing and no
    // margins: two-digit fields 40 to 50 pixels wide with digits hinted,
    // placeholders "HH", "MM" and "SS", ":" between them and an empty
    // label after the seconds; texts translated in the entry's context.
    static void build_hms_row(QWidget* owner, const char* context, HmsRow& row);

    // One digit above highestFirst, or two or more characters.
    static bool is_complete(const QString& text, int highestFirst);
    // The field's number: 0 when it is none or lies outside 0..limit.
    static int read_number(const WZLineEditQt* field, int limit);
    // Focus to the field (Qt::OtherFocusReason) with all its text selected.
    static void move_to(WZLineEditQt* field);
};
