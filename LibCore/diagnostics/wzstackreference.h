#pragma once

#include <iosfwd>
#include <string>

class WZStackFrame;

// One caller or one callee of a traced function: its name, the number of
// calls and the processor time spent, in seconds.
class WZStackReference
{
public:
    WZStackReference();
    // Starts from the defaults and adds the frame (one call).
    explicit WZStackReference(const WZStackFrame& frame);
    WZStackReference(const WZStackReference& other);
    virtual ~WZStackReference();

    WZStackReference& operator=(const WZStackReference& other);
    bool operator==(const WZStackReference& other) const;
    void set_defaults(bool base = true);

    // Takes the frame's name, counts one call and adds its duration.
    void add(const WZStackFrame& frame);
    // Adds the other reference's calls and time; the name stays.
    void add(const WZStackReference& other);

    const std::string& get_name() const { return m_name; }
    int get_calls() const { return m_calls; }
    double get_spent() const { return m_spent; }

    // Four lines ("WZStackReference:", " Name:  ", " Calls: ", " Spent: "),
    // each indented by two spaces per level.
    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    std::string m_name;
    int m_calls;
    double m_spent;
};

std::ostream& operator<<(std::ostream& os, const WZStackReference& reference);
