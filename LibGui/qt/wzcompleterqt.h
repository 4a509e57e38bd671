#pragma once

#include <QCompleter>

#include <iosfwd>
#include <string>
#include <vector>

// The choices behind a line edit's completion: Qt's popup on the desktop
// (containing the typed text, case ignored) and the same choices kept as
// UTF-8 text for the type-ahead chooser, which filters with get_choices.
class WZCompleterQt : public QCompleter
{
public:
    explicit WZCompleterQt(QObject* parent = nullptr);
    // The copy has the choices and the flag but no model, so as a
    // QCompleter it offers nothing; the chooser reads only the choices.
    WZCompleterQt(const WZCompleterQt& other);
    ~WZCompleterQt() override;
    // Copies the choices and the flag (not Qt's settings) and reloads the
    // model, also when assigned to itself.
    WZCompleterQt& operator=(const WZCompleterQt& other);
    bool operator==(const WZCompleterQt& other) const;
    // Empties the choices; the model keeps its list until the next load.
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    void set_choices(const std::vector<std::string>& choices);
    // Sets the list of a string-list model; any other model is left alone.
    void load_choices(const std::vector<std::string>& choices);
    // Every choice for an empty filter, else those containing it with
    // ASCII letters folded, in the stored order.
    std::vector<std::string> get_choices(const std::string& filter) const;
    int get_nchoices() const { return static_cast<int>(m_choices.size()); }
    bool get_showall() const { return m_showAll; }
    void set_showall(bool showAll) { m_showAll = showAll; }

private:
    std::vector<std::string> m_choices;
    bool m_showAll;
};

std::ostream& operator<<(std::ostream& os, const WZCompleterQt& completer);

// Appends the text, trimmed of leading and trailing blanks, unless it is
// empty or already listed.
void add_string(std::vector<std::string>& list, std::string& text);
// add_string for every piece of the text between separator characters.
void split_string(std::vector<std::string>& list, const std::string& text, const std::string& separators);
