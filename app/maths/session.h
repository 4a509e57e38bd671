#pragma once

#include "LibDatabase/db/wzdbobject.h"
#include "LibDate/date/wzdate.h"

#include <iosfwd>
#include <string>
#include <vector>

// One period of practice: the ids of the runs planned for it or run in it,
// in the order they were added, when it started and whether it is closed.
// The run list holds ids; readers skip an id whose run no longer exists.
// The start stored is blank while it follows the clock (MathsDB's
// session_start gives the start planning and the window use).
class Session : public WZDBObject
{
public:
    Session();
    Session(const Session& other);
    ~Session() override;

    Session& operator=(const Session& other);
    bool operator==(const Session& other) const;
    bool operator!=(const Session& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    void remap_ids(const std::function<int(int)>& newId) override;
    // A session, its runs, start and closing, is planned by each host for
    // itself from the clock and the exercises.
    bool is_planning() const override { return true; }

    static int create_wzobject(WZObject*& out, const WZObject* source);

    int get_ngos() const { return static_cast<int>(m_go.size()); }
    // The run id at the index, -1 outside the list.
    int get_go_no(int index) const;
    // The list changes below do not mark the session changed.
    int add_go(int goId);
    void remove_go(int goId);
    int clear_gos();

    const WZDate& get_start() const { return m_start; }
    void set_start(const WZDate& start);
    bool get_complete() const { return m_complete; }
    void set_complete(bool complete);

private:
    std::vector<int> m_go;
    WZDate m_start;
    bool m_complete;
};

std::ostream& operator<<(std::ostream& out, const Session& session);
