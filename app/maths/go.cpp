/*
 * Keeps the record of one practice run and, while it is being practised, the questions asked in
 * it. Questions enter through add_question, and update then derives completion from them and
 * stamps the time slot; restart and clear blank the slot again. The question list is created on
 * demand, so the code asks get_nquestions before touching it, and a missing list counts as an
 * empty one. The run refers to its exercise by id alone and looks it up in the database when it
 * needs the name.
 */
#include "app/maths/go.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "app/maths/mathsdb.h"

#include <ostream>
#include <sstream>

namespace {
// The registration below reads this string while static objects are initialised, so the string has
// to be defined first.
const std::string C_GoClassName = "Go";
WZObjectPreReg s_goRegister(C_GoClassName, Go::create_wzobject);
} // namespace

// A load makes one run per record and reads its fields over these values at
// once: the members start as set_defaults leaves them, with nothing built
// twice (no list of questions until the first one), and only the class is
// registered.
Go::Go()
    : WZDBObject(DerivedRegisters())
    , m_exercise(-1)
    , m_time(WZDate::E_Blank)
    , m_complete(false)
    , m_active(false)
{
    register_wzobject();
}

Go::Go(const Go& other)
    : WZDBObject(other)
{
    // The number and flag members have no value yet. The defaults also leave the question list
    // empty, so the assignment builds a list of its own instead of sharing the source's.
    set_defaults(false);
    *this = other;
}

Go::~Go() = default;

void Go::set_defaults(bool base)
{
    if (base)
        WZDBObject::set_defaults(true);
    register_wzobject();
    m_exercise = -1;
    m_time.set_blank();
    m_complete = false;
    m_active = false;
    m_question.reset();
}

Go& Go::operator=(const Go& other)
{
    if (this == &other)
        return *this;
    WZDBObject::operator=(other);
    m_exercise = other.m_exercise;
    m_time.set_start(other.m_time.get_start());
    m_time.set_end(other.m_time.get_end());
    m_complete = other.m_complete;
    m_active = other.m_active;
    // Owning: new copies, null entries stay null.
    if (other.get_nquestions() == 0)
        m_question.reset();
    else if (m_question)
        *m_question = *other.m_question;
    else
        m_question.reset(new WZPtrArray<Question>(*other.m_question));
    return *this;
}

bool Go::operator==(const Go& other) const
{
    // The count is compared first, so the lists are dereferenced only when both runs have
    // questions. A missing list and an empty one compare equal.
    return WZDBObject::operator==(other) && m_exercise == other.m_exercise && m_time == other.m_time
           && m_complete == other.m_complete && m_active == other.m_active && get_nquestions() == other.get_nquestions()
           && (get_nquestions() == 0 || *m_question == *other.m_question);
}

int Go::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<Go>(out, source, C_GoClassName.c_str());
}

void Go::register_wzobject()
{
    register_objectname(C_GoClassName, create_wzobject);
}

void Go::remap_ids(const std::function<int(int)>& newId)
{
    WZDBObject::remap_ids(newId);
    // The link to the exercise must follow the exercise's new id, or the run would point at
    // another object or none. A run without an exercise passes -1 to newId as well.
    m_exercise = newId(m_exercise);
}

std::string Go::get_summary() const
{
    // The cast gives null when the run is in no database or in one of another kind. The summary
    // then leaves out the exercise, as it does when the id is not found, and reads "planned run"
    // or "run at" with the time.
    const MathsDB* db = dynamic_cast<const MathsDB*>(get_database());
    const Exercise* exercise = db != nullptr ? db->get_exercise_id(m_exercise) : nullptr;
    const std::string of = exercise != nullptr ? " of " + exercise->get_summary() : std::string();
    if (!is_started())
        return "planned run" + of;
    return "run" + of + " at " + m_time.get_start().to_string("%C");
}

int Go::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "exercise", WZSrlValue<int>(m_exercise)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "time", WZSrlValue<WZDateSlot>(m_time)));
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "complete", WZSrlValue<bool>(m_complete)));
    WZ_RETURN_ON_WARN(WZDBObject::serialise(in, out, base_prefix(), flags));
    return WZErrC_ok;
}

void Go::set_exercise(int id)
{
    if (id == m_exercise)
        return;
    keep_before_change();
    m_exercise = id;
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

void Go::set_time(const WZDateSlot& time)
{
    if (time.get_start() == m_time.get_start() && time.get_end() == m_time.get_end())
        return;
    // Both ends are compared above and then stored under one recorded change, so the slot is not
    // noted as changed twice.
    keep_before_change();
    m_time.set_start(time.get_start());
    m_time.set_end(time.get_end());
    mark_changed(wzlocation(__FILE__, __LINE__), true);
}

const Question* Go::get_question_no(int index) const
{
    // Without a list the count is 0, so this check also keeps the null list from being
    // dereferenced. The result can still be null for a valid index, as entries may be null.
    if (index < 0 || index >= get_nquestions())
        return nullptr;
    return (*m_question)[index];
}

Question* Go::get_question_no(int index)
{
    if (index < 0 || index >= get_nquestions())
        return nullptr;
    return (*m_question)[index];
}

int Go::add_question(Question* question)
{
    if (question == nullptr)
        return wzerror(WZErrC_Assert, wzlocation(__FILE__, __LINE__), "Assertion Failed: nentry != nullptr");
    if (!m_question)
        m_question.reset(new WZPtrArray<Question>(true));
    // The completion flag is not touched here; the new question counts from the next update, and
    // only if the run is not complete by then.
    m_question->push_back(question);
    return WZErrC_ok;
}

int Go::update(bool stamp)
{
    // A run read from a file has no questions, so it returns here with its stored slot and
    // completion flag intact, even when stamp is set.
    if (get_nquestions() == 0)
        return WZErrC_ok;
    keep_before_change();
    // Completion is kept once reached: later calls do not look at the questions again until
    // restart, clear or set_defaults resets the flag. A null entry counts as unanswered.
    if (!m_complete) {
        bool all = true;
        for (int i = 0; i < get_nquestions(); ++i) {
            const Question* q = (*m_question)[i];
            if (q == nullptr || !q->get_complete()) {
                all = false;
                break;
            }
        }
        m_complete = all;
    }
    if (m_complete)
        m_active = false;
    if (stamp) {
        if (m_time.get_start().is_ok()) {
            const WZDate now = WZDateUtils::unow();
            const WZDate start = m_time.get_start();
            // If the clock was set back, the slot is turned round so that its start stays the
            // earlier end: a start of 10:00 stamped at 09:50 becomes 09:50 to 10:00.
            if (now < start) {
                m_time.set_start(now);
                m_time.set_end(start);
            } else {
                m_time.set_end(now);
            }
        } else {
            // The first stamp sets both ends. The two readings are put in order, so the slot does
            // not begin after it ends even if the clock steps back between them.
            const WZDate first = WZDateUtils::unow();
            const WZDate second = WZDateUtils::unow();
            m_time.set_start(second < first ? second : first);
            m_time.set_end(second < first ? first : second);
        }
        mark_changed(wzlocation(__FILE__, __LINE__), true);
    }
    return WZErrC_ok;
}

int Go::restart()
{
    keep_before_change();
    m_time.set_blank();
    m_active = true;
    // The kept questions still decide completion. If all of them count as complete at the next
    // update, the run is closed again at once.
    m_complete = false;
    return WZErrC_ok;
}

int Go::clear()
{
    // The exercise id stays, unlike in set_defaults. Deleting the list invalidates the pointers
    // handed out by get_question_no.
    m_time.set_blank();
    m_active = false;
    m_complete = false;
    m_question.reset();
    return WZErrC_ok;
}

void Go::dump(std::ostream& out, int indent) const
{
    WZDump d("Go", out, indent);
    std::ostringstream time;
    time << m_time;
    d.add_entry("m_exercise", wz_int_to_string(m_exercise));
    d.add_entry("m_time", time.str());
    d.add_entry("m_complete", wz_bool_to_string(m_complete));
    d.add_entry("m_active", wz_bool_to_string(m_active));
    for (int i = 0; i < get_nquestions(); ++i) {
        // The heading is written for a null entry too, so the numbering in the dump matches the
        // indexes in the list.
        d.write_heading("m_question", i);
        if ((*m_question)[i] != nullptr)
            (*m_question)[i]->dump(d.get_stream(), indent + 1);
    }
    d.write_heading("Base Class");
    WZDBObject::dump(d.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const Go& go)
{
    go.dump(out, 0);
    return out;
}
