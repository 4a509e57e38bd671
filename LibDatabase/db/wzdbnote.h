#pragma once

#include "LibDatabase/db/wzdbobject.h"

#include <ostream>
#include <string>

// A free-text note kept in the database's notes container. A note can be
// made active for one object type: the next added object that accepts it
// takes it over. Only the text is stored; the active state lasts while the
// program runs.
class WZDBNote : public WZDBObject
{
public:
    enum E_Active { A_ApplyAndDelete = 0, A_ApplyAndKeep = 1, A_Inactive = 2 };

    WZDBNote();
    WZDBNote(const WZDBNote& other);
    ~WZDBNote() override;

    void dump(std::ostream& os, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    // "note" and the note's first line.
    std::string get_summary() const override;

    WZDBNote& operator=(const WZDBNote& other);
    bool operator==(const WZDBNote& other) const;
    bool operator!=(const WZDBNote& other) const { return !(*this == other); }
    void set_defaults(bool all);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    const std::string& get_text() const { return m_text; }
    void set_text(const std::string& text);
    // The text up to its first line feed.
    std::string get_note_line() const;
    E_Active get_active() const { return m_active; }
    void set_active(E_Active active) { m_active = active; }
    int get_type() const { return m_type; }
    void set_type(int type);

private:
    std::string m_text;
    E_Active m_active;
    int m_type;
};

std::ostream& operator<<(std::ostream& os, const WZDBNote& note);
