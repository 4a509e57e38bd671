#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/values/wzidstring.h"
#include "LibDatabase/db/wzdbobject.h"
#include "LibDate/date/wzduration.h"
#include "app/maths/question.h"

#include <iosfwd>
#include <string>
#include <vector>

class Go;

// One drill the user defines: the kind of sums (times tables, adding to a
// number, subtracting from a number, division by chosen divisors or a repeat
// of the questions answered wrongly), the range, the chosen tables, how many
// questions a run asks, their order and how often the drill is due. It is
// the source of every run's questions.
class Exercise : public WZDBObject
{
public:
    enum E_Type { E_TimesTables = 0, E_Addition = 1, E_Subtraction = 2, E_Division = 3, E_RepeatIncorrect = 100 };
    enum E_Sequence { E_Random = 0, E_InOrder = 1 };
    enum E_Schedule { E_EachSession = 1, E_Daily = 2, E_Weekly = 3 };

    Exercise();
    Exercise(const Exercise& other);
    ~Exercise() override;

    Exercise& operator=(const Exercise& other);
    bool operator==(const Exercise& other) const;
    bool operator!=(const Exercise& other) const { return !(*this == other); }
    void set_defaults(bool base);
    // Same type, range, chosen tables (in order) and number of questions.
    bool equivalent(const Exercise& other) const;

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    void remap_id(int oldId, int newId) override;
    // "exercise" and its name, as the user knows it.
    std::string get_summary() const override;

    static int create_wzobject(WZObject*& out, const WZObject* source);

    const std::string& get_name() const { return m_name; }
    int get_type() const { return m_type; }
    int get_minimum() const { return m_minimum; }
    int get_maximum() const { return m_maximum; }
    int get_number() const { return m_number; }
    int get_sequence() const { return m_sequence; }
    const WZDuration& get_timelimit() const { return m_timeLimit; }
    int get_maxmistakes() const { return m_maxMistakes; }
    bool get_active() const { return m_active; }
    int get_schedule() const { return m_schedule; }

    // Each setter stores and marks the exercise changed only when the value differs.
    void set_name(const std::string& name);
    void set_minimum(int minimum);
    void set_maximum(int maximum);
    void set_number(int number);
    void set_sequence(int sequence);
    void set_timelimit(const WZDuration& limit);
    void set_maxmistakes(int maxMistakes);
    void set_active(bool active);
    void set_schedule(int schedule);
    // Changes the type and applies the new type's range, order and number.
    void set_type(int type);

    // The chosen tables (times tables) or divisors (division), in choosing order.
    bool value_used(int value) const;
    void set_value(int value, bool on);
    std::string get_values() const;
    void set_values(const std::string& text);

    static WZIdString get_types();
    static WZIdString get_sequences();
    static WZIdString get_schedules();

    int standard_number() const;
    std::string generate_name() const;
    bool sanity_check(std::string& message) const;

    // Whether the run (of this exercise) still covers the exercise: an
    // unfinished run always does; a finished one while it lies in the
    // schedule's period (this session, today or this week).
    bool go_time_expired(const Go& go, const WZDate& sessionStart) const;
    // The start of the period in which a finished run covers the exercise:
    // the session start, 00:00 today or 00:00 on the locale's first day of
    // this week; blank for schedules without a period.
    WZDate period_start(const WZDate& sessionStart) const;

    // Question generation.
    int make_question_block(WZPtrArray<Question>& pool, const WZPtrArray<Question>& incorrect) const;
    static int shuffle(WZPtrArray<Question>& array);
    int generate_questions(Go& go, const WZPtrArray<Question>& incorrect) const;

private:
    void changed(int line);
    // Stores the value and marks the exercise changed when it differs.
    template <class T>
    void set_member(T& member, const T& value, int line);

    std::string m_name;
    int m_type;
    int m_minimum;
    int m_maximum;
    std::vector<int> m_value;
    int m_number;
    int m_sequence;
    WZDuration m_timeLimit;
    int m_maxMistakes;
    bool m_active;
    int m_schedule;
};

std::ostream& operator<<(std::ostream& out, const Exercise& exercise);
