#pragma once

#include <iosfwd>

// Base of the signal kinds. A signal carries no data: it is identified by its
// address, so a class declares each signal it emits as a static constant.
class WZSignal
{
public:
    WZSignal();
    WZSignal(const WZSignal& other);
    virtual ~WZSignal();
    WZSignal& operator=(const WZSignal& other);
    bool operator==(const WZSignal& other) const;
    void set_defaults(bool base = true);

    virtual void dump(std::ostream& out, int indent) const;

protected:
    // Four spaces per indent level (none below 0).
    static void write_indent(std::ostream& out, int indent);
    // The heading of a signal kind's dump, then " Base Class" and the base's dump one level deeper.
    void dump_kind(std::ostream& out, int indent, const char* name, bool valueLine) const;
};
