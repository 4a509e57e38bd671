#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDate/date/wzdateslot.h"
#include "app/maths/question.h"

#include <iosfwd>
#include <memory>
#include <string>

// One practice run of an exercise: the exercise it belongs to, its time slot
// (first stamp to latest stamp), whether it is complete and, while it is
// being run, its questions. Only the exercise id, the slot and the complete
// flag are stored; a run read from a file is inactive and has no questions
// until they are generated again.
class Go : public WZDBObject
{
public:
    Go();
    Go(const Go& other);
    ~Go() override;

    Go& operator=(const Go& other);
    bool operator==(const Go& other) const;
    bool operator!=(const Go& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    void remap_ids(const std::function<int(int)>& newId) override;
    // The run as the user knows it: its exercise's name and when it was
    // run, or that it is planned.
    std::string get_summary() const override;
    // A run not started yet is the session's planning.
    bool is_planning() const override { return !is_started(); }

    static int create_wzobject(WZObject*& out, const WZObject* source);

    int get_exercise() const { return m_exercise; }
    void set_exercise(int id);
    const WZDateSlot& get_time() const { return m_time; }
    void set_time(const WZDateSlot& time);
    bool is_complete() const { return m_complete; }
    bool is_active() const { return m_active; }
    // Whether the run has been stamped since it was last restarted or cleared.
    bool is_started() const { return m_time.is_ok(); }

    int get_nquestions() const { return m_question ? m_question->size() : 0; }
    const Question* get_question_no(int index) const;
    Question* get_question_no(int index);
    // Appends the question; the run owns it. A null question is refused.
    int add_question(Question* question);

    // Recomputes completion and, with stamp, extends the time slot to now.
    int update(bool stamp);
    // Opens the run again: blank slot, active, not complete; questions kept.
    int restart();
    // Back to new: blank slot, both flags cleared, questions deleted.
    int clear();

private:
    int m_exercise;
    WZDateSlot m_time;
    bool m_complete;
    bool m_active;
    // The questions, made with the first one: a run read from a file has
    // none, and a document holds many runs.
    std::unique_ptr<WZPtrArray<Question>> m_question;
};

std::ostream& operator<<(std::ostream& out, const Go& go);
