/*
 * Keeps a list of completion choices in two forms: m_choices holds them as std::string for
 * get_choices to filter, and the completer's model holds them as a QStringList for Qt's popup.
 * load_choices copies the first form into the second, and both set_choices and the assignment end
 * with it so that the two agree. add_string and split_string are independent helpers that build
 * lists of distinct, trimmed strings.
 */
#include "LibGui/qt/wzcompleterqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibGui/base/wzwindow.h"

#include <QStringListModel>

#include <algorithm>
#include <ostream>

namespace {
// Passing a list, even an empty one, picks the QCompleter constructor that creates a
// QStringListModel; load_choices needs such a model to fill.
const QStringList g_stringList;
} // namespace

WZCompleterQt::WZCompleterQt(QObject* parent)
    : QCompleter(g_stringList, parent)
{
    set_defaults(false);
}

WZCompleterQt::WZCompleterQt(const WZCompleterQt& other)
    : QCompleter(static_cast<QObject*>(nullptr))
{
    // Sets the matching options, which the assignment below does not carry over.
    set_defaults(false);
    *this = other;
}

WZCompleterQt::~WZCompleterQt() = default;

WZCompleterQt& WZCompleterQt::operator=(const WZCompleterQt& other)
{
    if (this != &other) {
        m_choices = other.m_choices;
        m_showAll = other.m_showAll;
    }
    load_choices(m_choices);
    return *this;
}

bool WZCompleterQt::operator==(const WZCompleterQt& other) const
{
    return m_choices == other.m_choices && m_showAll == other.m_showAll;
}

void WZCompleterQt::set_defaults(bool)
{
    m_choices.clear();
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    if (WZWindow::is_mobile())
        setMaxVisibleItems(2);
    m_showAll = false;
}

void WZCompleterQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZCompleterQt", os, indent);
    for (size_t i = 0; i < m_choices.size(); ++i)
        d.add_entry("m_choices", m_choices[i], static_cast<int>(i));
    d.add_entry("m_showAll", wz_bool_to_string(m_showAll));
}

void WZCompleterQt::set_choices(const std::vector<std::string>& choices)
{
    m_choices = choices;
    load_choices(m_choices);
}

void WZCompleterQt::load_choices(const std::vector<std::string>& choices)
{
    auto* list = qobject_cast<QStringListModel*>(model());
    if (list == nullptr)
        return;
    QStringList texts;
    for (const std::string& choice : choices)
        texts.append(QString::fromStdString(choice));
    list->setStringList(texts);
}

std::vector<std::string> WZCompleterQt::get_choices(const std::string& filter) const
{
    if (filter.empty())
        return m_choices;
    std::vector<std::string> found;
    for (const std::string& choice : m_choices)
        if (wz_find_nocase(filter, choice) != std::string::npos)
            found.push_back(choice);
    return found;
}

std::ostream& operator<<(std::ostream& os, const WZCompleterQt& completer)
{
    completer.dump(os, 0);
    return os;
}

// Trims the caller's string in place. The duplicate check is exact, so "Red" and "red" are both
// kept.
void add_string(std::vector<std::string>& list, std::string& text)
{
    wz_elim_whitespace(text, /*tabs=*/false, /*line_breaks=*/false, /*leading=*/true, /*trailing=*/true);
    if (text.empty())
        return;
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

void split_string(std::vector<std::string>& list, const std::string& text, const std::string& separators)
{
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            add_string(list, piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator behind it, so it is added here: "a; b;;a" split at ";" gives
    // "a" and "b".
    add_string(list, piece);
}
