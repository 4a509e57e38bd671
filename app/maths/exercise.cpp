/*
 * Keeps the settings of one drill and turns them into the questions of a practice run. An edit
 * calls keep_before_change, stores the new value and then calls changed, while defaults,
 * assignment and serialise write the members directly. For a run, generate_questions lets
 * make_question_block append whole blocks to a pool, shuffles the pool if the order is random and
 * hands the first m_number questions to the Go. The chosen tables in m_value feed both the
 * questions and the generated name, so their order shows in both.
 */
#include "app/maths/exercise.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlvaluevector.h"
#include "app/maths/go.h"

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <sstream>

namespace {
// The name must stand above the registration: objects in one source file are initialised in the
// order they are written, and the registration takes this string during start-up.
const std::string C_ExerciseClassName = "Exercise";
WZObjectPreReg s_exerciseRegister(C_ExerciseClassName, Exercise::create_wzobject);

// The list written with "%d", joined by ", ".
std::string join_values(const std::vector<int>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += wz_int_to_string(values[i], C_WZEmptyString);
    }
    return text;
}
} // namespace

Exercise::Exercise()
{
    // The plain number members hold no value until this call. The base is already constructed, so
    // false leaves it alone.
    set_defaults(false);
}

Exercise::Exercise(const Exercise& other)
    : WZDBObject(other)
{
    set_defaults(false);
    *this = other;
}

Exercise::~Exercise() = default;

void Exercise::set_defaults(bool base)
{
    if (base)
        WZDBObject::set_defaults(true);
    register_wzobject();
    // A new exercise is a times tables drill without a name or tables, so sanity_check refuses it
    // until both are given.
    m_name.clear();
    m_type = E_TimesTables;
    m_minimum = 1;
    m_maximum = 12;
    m_value.clear();
    m_number = 12;
    m_sequence = E_InOrder;
    m_timeLimit = WZDuration(0L);
    m_maxMistakes = 12;
    m_active = true;
    m_schedule = E_EachSession;
}

Exercise& Exercise::operator=(const Exercise& other)
{
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    m_name = other.m_name;
    m_type = other.m_type;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_value = other.m_value;
    m_number = other.m_number;
    m_sequence = other.m_sequence;
    m_timeLimit = other.m_timeLimit;
    m_maxMistakes = other.m_maxMistakes;
    m_active = other.m_active;
    m_schedule = other.m_schedule;
    return *this;
}

bool Exercise::operator==(const Exercise& other) const
{
    return WZDBObject::operator==(other) && m_name == other.m_name && m_type == other.m_type
           && m_minimum == other.m_minimum && m_maximum == other.m_maximum && m_value == other.m_value
           && m_number == other.m_number && m_sequence == other.m_sequence && m_timeLimit == other.m_timeLimit
           && m_maxMistakes == other.m_maxMistakes && m_active == other.m_active && m_schedule == other.m_schedule;
}

bool Exercise::equivalent(const Exercise& other) const
{
    // The name, order, time limit, allowed mistakes, active flag and schedule are left out, so
    // drills that differ in nothing else count as equivalent.
    return m_type == other.m_type && m_minimum == other.m_minimum && m_maximum == other.m_maximum
           && m_value == other.m_value && m_number == other.m_number;
}

int Exercise::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<Exercise>(out, source, C_ExerciseClassName.c_str());
}

void Exercise::register_wzobject()
{
    register_objectname(C_ExerciseClassName, create_wzobject);
}

void Exercise::remap_id(int oldId, int newId)
{
    // The members added here hold no ids of other objects, so the base does all the work. A new
    // member that refers to another object by id has to be remapped here too.
    WZDBObject::remap_id(oldId, newId);
}

int Exercise::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    // One call per field serves both reading and writing, and the first failure ends the sequence.
    // The keys are part of the stored format and do not always match the members: m_sequence is
    // kept as "sequencing" and m_timeLimit as "maxTime". Renaming a key would cut the link to data
    // already stored.
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "name", m_name, false));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "type", WZSrlValue<int>(m_type)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "minimum", WZSrlValue<int>(m_minimum)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "maximum", WZSrlValue<int>(m_maximum)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "value", WZSrlValueVector<int>(m_value)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "number", WZSrlValue<int>(m_number)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "sequencing", WZSrlValue<int>(m_sequence)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "maxTime", WZSrlValue<WZDuration>(m_timeLimit)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "maxMistakes", WZSrlValue<int>(m_maxMistakes)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "active", WZSrlValue<bool>(m_active)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "schedule", WZSrlValue<int>(m_schedule)));
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, base_prefix(), flags));
    return WZErrC_ok;
}

void Exercise::changed(int line)
{
    mark_changed(wzlocation(__FILE__, line), true);
}

template <class T>
void Exercise::set_member(T& member, const T& value, int line)
{
    // An equal value returns before anything is recorded, so setting the same value again does not
    // mark the exercise changed.
    if (member == value)
        return;
    // This has to come before the store, while the members still hold the old state. The line
    // passed on to changed is the calling setter's, so the recorded location tells which setter
    // made the change.
    keep_before_change();
    member = value;
    changed(line);
}

void Exercise::set_name(const std::string& name)
{
    set_member(m_name, name, __LINE__);
}

void Exercise::set_minimum(int minimum)
{
    set_member(m_minimum, minimum, __LINE__);
}

void Exercise::set_maximum(int maximum)
{
    set_member(m_maximum, maximum, __LINE__);
}

void Exercise::set_number(int number)
{
    set_member(m_number, number, __LINE__);
}

void Exercise::set_sequence(int sequence)
{
    set_member(m_sequence, sequence, __LINE__);
}

void Exercise::set_timelimit(const WZDuration& limit)
{
    set_member(m_timeLimit, limit, __LINE__);
}

void Exercise::set_maxmistakes(int maxMistakes)
{
    set_member(m_maxMistakes, maxMistakes, __LINE__);
}

void Exercise::set_active(bool active)
{
    set_member(m_active, active, __LINE__);
}

void Exercise::set_schedule(int schedule)
{
    set_member(m_schedule, schedule, __LINE__);
}

void Exercise::set_type(int type)
{
    if (type == m_type)
        return;
    // The type and the settings that follow from it change under one keep_before_change and one
    // changed call, which is why the members are written directly and not through their setters.
    // The chosen tables survive a change of type, and a repeat drill also keeps its range, order
    // and number.
    keep_before_change();
    m_type = type;
    switch (type) {
    case E_TimesTables:
    case E_Division:
        m_minimum = 1;
        m_maximum = 12;
        m_sequence = type == E_TimesTables ? E_InOrder : E_Random;
        // The type and range must be stored first, because standard_number reads them. With three
        // tables chosen this gives (12 - 1 + 1) * 3 = 36; with none it gives 0.
        m_number = standard_number();
        break;
    case E_Addition:
    case E_Subtraction:
        m_minimum = 10;
        m_maximum = 20;
        m_sequence = E_Random;
        m_number = 15;
        break;
    default:
        break;
    }
    changed(__LINE__);
}

bool Exercise::value_used(int value) const
{
    for (int v : m_value)
        if (v == value)
            return true;
    return false;
}

void Exercise::set_value(int value, bool on)
{
    keep_before_change();
    if (on) {
        if (!value_used(value))
            m_value.push_back(value);
    } else {
        // Walking from the back keeps the indexes still to be visited valid after an erase. The
        // loop does not stop at the first match, because set_values can store the same table more
        // than once.
        for (size_t i = m_value.size(); i-- > 0;)
            if (m_value[i] == value)
                m_value.erase(m_value.begin() + static_cast<long>(i));
    }
    changed(__LINE__);
}

std::string Exercise::get_values() const
{
    return join_values(m_value);
}

void Exercise::set_values(const std::string& text)
{
    // Split at every ","; a trailing empty field is dropped, a field without
    // digits reads as 0.
    std::vector<int> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        // Duplicates and order are kept as typed: "3,3" stores two entries, which puts the 3 table
        // into each block twice. An empty field in the middle counts, so "2,,5" becomes 2, 0, 5.
        values.push_back(wz_text_to_integer<int>(std::string_view(text).substr(start, comma - start)));
        start = comma + 1;
    }
    if (values == m_value)
        return;
    // The text is parsed completely before the members are touched, so a text that gives the
    // present list leaves no change behind.
    keep_before_change();
    m_value = values;
    changed(__LINE__);
}

WZIdString Exercise::get_types()
{
    // Each id carries the enum value that m_type stores, and the list order is independent of it:
    // Division comes second but has the value 3. Use the id of an entry, not its position, as the
    // type.
    WZIdString list;
    list.add(WZId(E_TimesTables, -1, -1), "Times Tables");
    list.add(WZId(E_Division, -1, -1), "Division");
    list.add(WZId(E_Addition, -1, -1), "Addition");
    list.add(WZId(E_Subtraction, -1, -1), "Subtraction");
    list.add(WZId(E_RepeatIncorrect, -1, -1), "Repeat Incorrect");
    return list;
}

WZIdString Exercise::get_sequences()
{
    WZIdString list;
    list.add(WZId(E_InOrder, -1, -1), "In Order");
    list.add(WZId(E_Random, -1, -1), "Random");
    return list;
}

WZIdString Exercise::get_schedules()
{
    WZIdString list;
    list.add(WZId(E_EachSession, -1, -1), "Each Session");
    list.add(WZId(E_Daily, -1, -1), "Daily");
    list.add(WZId(E_Weekly, -1, -1), "Weekly");
    return list;
}

int Exercise::standard_number() const
{
    switch (m_type) {
    case E_TimesTables:
    case E_Division:
        // One question for each number in the range and each chosen table, which is the size of
        // one block: 1 to 12 with tables 3 and 4 gives 12 * 2 = 24.
        return (m_maximum - m_minimum + 1) * static_cast<int>(m_value.size());
    case E_Addition:
    case E_Subtraction:
        return m_number == 0 ? 15 : m_number;
    default:
        return 20;
    }
}

std::string Exercise::get_summary() const
{
    // An exercise without a name is described by its settings, for example exercise "3, 4 times
    // tables".
    return "exercise \"" + (m_name.empty() ? generate_name() : m_name) + "\"";
}

std::string Exercise::generate_name() const
{
    switch (m_type) {
    case E_TimesTables:
        return join_values(m_value) + " times tables";
    case E_Addition:
        return "Adding to " + wz_int_to_string(m_maximum, C_WZEmptyString);
    case E_Subtraction:
        return "Subtracting from " + wz_int_to_string(m_maximum, C_WZEmptyString);
    case E_Division:
        return "Division by " + join_values(m_value);
    case E_RepeatIncorrect:
        return "Repeat incorrect answers";
    default:
        return C_WZEmptyString;
    }
}

bool Exercise::sanity_check(std::string& message) const
{
    // Only the first problem found is reported, and an empty message means the settings passed.
    // Equal minimum and maximum are accepted as a range of one number; addition and subtraction
    // need no tables.
    message.clear();
    if (m_name.empty())
        message = "You need to give the exercise a name.";
    else if (m_minimum > m_maximum)
        message = "The maximum is less than the minimum.";
    else if ((m_type == E_TimesTables || m_type == E_Division) && m_value.empty())
        message = "You need to supply some times tables to test.";
    return message.empty();
}

WZDate Exercise::period_start(const WZDate& sessionStart) const
{
    switch (m_schedule) {
    case E_EachSession:
        return sessionStart;
    case E_Daily:
        // The day and the week are taken from the present moment, not from the session start, so a
        // session left open past midnight moves on to the new day's period.
        return WZDateUtils::start_day(WZDateUtils::now());
    case E_Weekly:
        return WZDateUtils::start_week(WZDateUtils::now());
    default:
        return WZDateUtils::blank_date();
    }
}

bool Exercise::go_time_expired(const Go& go, const WZDate& sessionStart) const
{
    // Despite the method's name, true means that the run still counts for the exercise.
    if (!go.is_complete())
        return true;
    switch (m_schedule) {
    case E_EachSession:
    case E_Daily:
    case E_Weekly:
        // The start of the run decides, not its end: a daily run that began before the day's start
        // does not cover that day, even if it was finished during it.
        return go.get_time().get_start() >= period_start(sessionStart);
    // A schedule of 0 has no period, so one finished run covers the exercise for good. Other
    // unknown values give the opposite answer.
    case 0:
        return true;
    default:
        return false;
    }
}

int Exercise::make_question_block(WZPtrArray<Question>& pool, const WZPtrArray<Question>& incorrect) const
{
    // The pool receives the raw pointer of each new question; existing entries stay, so repeated
    // calls add further blocks.
    auto add = [&pool](const std::string& text, double solution) {
        Question* q = new Question();
        q->set_text(text);
        q->set_solution(solution);
        pool.push_back(q);
    };
    switch (m_type) {
    case E_TimesTables:
        for (int v : m_value)
            for (int i = m_minimum; i <= m_maximum; ++i)
                add(wz_sprintf("%d x %d", v, i), v * i);
        break;
    case E_Addition:
        // Each sum s is split in s + 1 ways, from "0 + s" to "s + 0". The range 10 to 20 therefore
        // gives 11 + 12 + ... + 21 = 176 questions in one block.
        for (int s = m_minimum; s <= m_maximum; ++s)
            for (int i = 0; i <= s; ++i)
                add(wz_sprintf("%d + %d", i, s - i), s);
        break;
    case E_Subtraction:
        // The second number stops at the first, so no answer is negative: 10 runs from "10 - 0" to
        // "10 - 10".
        for (int i = m_minimum; i <= m_maximum; ++i)
            for (int j = 0; j <= i; ++j)
                add(wz_sprintf("%d - %d", i, j), i - j);
        break;
    case E_Division:
        // The range applies to the answer, and the dividend is built from it so that the division
        // comes out even: divisor 4 with 1 to 12 runs from "4 / 4" to "48 / 4".
        for (int v : m_value)
            for (int s = m_minimum; s <= m_maximum; ++s)
                add(wz_sprintf("%d / %d", s * v, v), s);
        break;
    case E_RepeatIncorrect:
        // With nothing to repeat, a single simple question stands in, so the run is not left
        // without questions.
        if (incorrect.size() == 0) {
            add("1+1", 2);
            break;
        }
        // The questions are copied because the list belongs to the caller, while those in the pool
        // pass to the run, which owns them.
        for (int i = 0; i < incorrect.size(); ++i)
            if (incorrect[i] != nullptr)
                pool.push_back(new Question(*incorrect[i]));
        break;
    default:
        break;
    }
    return WZErrC_ok;
}

int Exercise::shuffle(WZPtrArray<Question>& array)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int n = array.size();
    for (int i = 0; i < n; ++i) {
        // The questions not yet drawn stay at the front and the drawn ones collect at the back.
        // With four questions, the second pass picks among indexes 0 to 2, so the one already
        // drawn cannot be picked again.
        const int k = std::rand() % (n - i);
        array.push_back(array.extract(k));
    }
    return WZErrC_ok;
}

int Exercise::generate_questions(Go& go, const WZPtrArray<Question>& incorrect) const
{
    WZPtrArray<Question> pool(true);
    while (true) {
        const int before = pool.size();
        WZ_RETURN_ON_WARN(make_question_block(pool, incorrect));
        // Blocks repeat until there are enough questions: one table over 1 to 12 with m_number 30
        // grows the pool to 12, 24 and then 36. A block that adds nothing, such as one with no
        // tables or a minimum above the maximum, must end the loop or it would run forever.
        if (pool.size() == before || pool.size() >= m_number)
            break;
    }
    // Shuffling comes before the cut, so a random run draws from the whole pool and not just from
    // its first m_number entries.
    if (m_sequence == E_Random)
        WZ_RETURN_ON_WARN(shuffle(pool));
    const int n = pool.size() < m_number ? pool.size() : m_number;
    for (int i = 0; i < n; ++i) {
        // Extracting takes the question out of the pool before the run takes it over, so it never
        // has two owners. Index 0 is right each time because the rest move up.
        Question* q = pool.extract(0);
        WZ_RETURN_ON_WARN(go.add_question(q));
    }
    return WZErrC_ok;
}

void Exercise::dump(std::ostream& out, int indent) const
{
    WZDump d("Exercise", out, indent);
    std::ostringstream limit;
    limit << m_timeLimit;
    d.add_entry("m_name", m_name);
    d.add_entry("m_type", wz_int_to_string(m_type));
    d.add_entry("m_minimum", wz_int_to_string(m_minimum));
    d.add_entry("m_maximum", wz_int_to_string(m_maximum));
    for (size_t i = 0; i < m_value.size(); ++i)
        d.add_entry("m_value", wz_int_to_string(m_value[i]), static_cast<int>(i));
    d.add_entry("m_number", wz_int_to_string(m_number));
    d.add_entry("m_sequence", wz_int_to_string(m_sequence));
    d.add_entry("m_timeLimit", limit.str());
    d.add_entry("m_maxMistakes", wz_int_to_string(m_maxMistakes));
    d.add_entry("m_active", wz_bool_to_string(m_active));
    d.add_entry("m_schedule", wz_int_to_string(m_schedule));
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const Exercise& exercise)
{
    exercise.dump(out, 0);
    return out;
}
