#include "app/maths/mathsdb.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzdirectory.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wznumber.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "LibDate/date/wzdateutils.h"
#include "LibObject/object/wzobjectcreate.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

const std::string MathsDB::C_DataType = "ZAVozar";
const std::string MathsDB::C_FileExtension = ".zavozar";
const std::string MathsDB::C_ExerciseTag = "E";
const std::string MathsDB::C_GoTag = "G";
const std::string MathsDB::C_SessionTag = "S";
const std::string MathsDB::C_ImageBookmark = "ImageBookmark";

namespace {
const std::string C_MathsDBClassName = "MathsDB";
const std::string C_PictureFilter = "*.jpg,*.png";
// The built-in reward pictures, in rotation order.
const std::vector<std::string> C_ResourceImages = {
    ":/WazeloMathsImages/images/original/giraffe.jpg", ":/WazeloMathsImages/images/original/meerkat.jpg",
    ":/WazeloMathsImages/images/original/ostrich.jpg", ":/WazeloMathsImages/images/original/penguin.jpg",
    ":/WazeloMathsImages/images/original/seal.jpg",    ":/WazeloMathsImages/images/original/dolphin.jpg",
    ":/WazeloMathsImages/images/original/duck.jpg",    ":/WazeloMathsImages/images/original/hedgehog.jpg",
    ":/WazeloMathsImages/images/original/monkey.jpg",  ":/WazeloMathsImages/images/original/sheep.jpg"};
WZObjectPreReg s_mathsDBRegister(C_MathsDBClassName, MathsDB::create_wzobject);
} // namespace

const std::vector<std::string>& MathsDB::resource_images()
{
    return C_ResourceImages;
}

struct MathsDB::Impl
{
    Impl()
        : m_incorrect(true)
    {
    }

    std::vector<WZDuration> m_reminder;
    WZPtrArray<Question> m_incorrect;
    std::string m_imageDir;
    std::string m_currentImage;
    std::vector<std::string> m_viewed;
    // The session whose start follows the clock, as the last planning of
    // it took the clock (memory only: no change to save or send).
    int m_followingSession = -1;
    WZDate m_followedAt = WZDate(WZDate::E_Blank);
};

// ------------------------------------------------------------------ skeleton

MathsDB::MathsDB()
    : WZDBObject()
    , WZDatabase(C_DataType)
    , WZDBFactory<MathsDB>()
    , m_exercises(C_ExerciseTag)
    , m_gos(C_GoTag)
    , m_sessions(C_SessionTag)
    , impl(new Impl)
{
    set_defaults(false);
}

MathsDB::MathsDB(const MathsDB& other)
    : WZDBObject(other)
    , WZDatabase(other)
    , WZDBFactory<MathsDB>()
    , m_exercises(C_ExerciseTag)
    , m_gos(C_GoTag)
    , m_sessions(C_SessionTag)
    , impl(new Impl)
{
    set_defaults(false);
    *this = other;
}

MathsDB::~MathsDB()
{
}

void MathsDB::set_defaults(bool base)
{
    if (base)
        WZDatabase::set_defaults(true);
    impl->m_reminder.clear();
    impl->m_incorrect.clear();
    impl->m_imageDir.clear();
    impl->m_currentImage.clear();
    impl->m_viewed.clear();
    impl->m_followingSession = -1;
    impl->m_followedAt.set_blank();
    register_wzobject();
    add_container(m_exercises);
    add_container(m_gos);
    add_container(m_sessions);
    (void)access_security_bookmark(C_ImageBookmark); // a folder not regained fails when an image is read
}

MathsDB& MathsDB::operator=(const MathsDB& other)
{
    if (this == &other)
        return *this;
    impl->m_reminder = other.impl->m_reminder;
    impl->m_incorrect = other.impl->m_incorrect; // owning: copies of the questions
    impl->m_imageDir = other.impl->m_imageDir;
    impl->m_currentImage = other.impl->m_currentImage;
    impl->m_viewed = other.impl->m_viewed;
    impl->m_followingSession = other.impl->m_followingSession;
    impl->m_followedAt = other.impl->m_followedAt;
    WZDatabase::operator=(other);
    return *this;
}

bool MathsDB::operator==(const MathsDB& other) const
{
    return impl->m_reminder == other.impl->m_reminder && impl->m_incorrect == other.impl->m_incorrect
           && impl->m_imageDir == other.impl->m_imageDir && impl->m_currentImage == other.impl->m_currentImage
           && impl->m_viewed == other.impl->m_viewed && WZDatabase::operator==(other);
}

int MathsDB::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<MathsDB>(out, source, C_MathsDBClassName.c_str());
}

void MathsDB::register_wzobject()
{
    register_objectname(C_MathsDBClassName, create_wzobject);
}

WZDatabase* MathsDB::create_verification_db(const std::string&) const
{
    return new MathsDB();
}

int MathsDB::serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags)
{
    WZ_RETURN_ON_WARN(serialise_value(in, out, prefix, "reminder", WZSrlValueVector<WZDuration>(impl->m_reminder)));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "imageDir", impl->m_imageDir, false));
    WZ_RETURN_ON_WARN(serialise_string(in, out, prefix, "recentImage", impl->m_currentImage, false));
    WZ_RETURN_ON_WARN(serialise_string_vector(in, out, prefix, "viewed", impl->m_viewed));
    WZ_RETURN_ON_WARN(WZDatabase::serialise(in, out, "D", flags));
    return WZErrC_ok;
}

void MathsDB::dump(std::ostream& out, int indent) const
{
    WZDump d("MathsDB", out, indent);
    for (size_t i = 0; i < impl->m_reminder.size(); ++i) {
        std::ostringstream time;
        time << impl->m_reminder[i];
        d.add_entry("m_reminder", time.str(), static_cast<int>(i));
    }
    for (size_t i = 0; i < impl->m_viewed.size(); ++i)
        d.add_entry("m_viewed", impl->m_viewed[i], static_cast<int>(i));
    d.add_entry("m_imageDir", impl->m_imageDir);
    d.add_entry("m_currentImage", impl->m_currentImage);
    d.write_heading("Base Class");
    WZDatabase::dump(d.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const MathsDB& database)
{
    database.dump(out, 0);
    return out;
}

bool MathsDB::has_user_data() const
{
    if (!m_exercises.m_object.empty())
        return true;
    return !m_sessions.m_object.empty() && m_sessions.m_object[0]->get_ngos() > 0;
}

void MathsDB::changed(int line)
{
    mark_changed(wzlocation(__FILE__, line), true);
}

// ----------------------------------------------------------------- exercises

int MathsDB::get_nexercises() const
{
    return m_exercises.m_object.size();
}

Exercise* MathsDB::get_exercise_no(int index) const
{
    return m_exercises.m_object.get(index);
}

namespace {
// The living object of class T with the id: a deleted record kept in the
// object index does not count.
template <class T>
T* living(WZDBObject* object)
{
    T* found = dynamic_cast<T*>(object);
    return found != nullptr && found->get_obj_state() != WZDBObject::E_Deleted ? found : nullptr;
}
} // namespace

Exercise* MathsDB::get_exercise_id(int id)
{
    return living<Exercise>(get_object_by_id(id));
}

const Exercise* MathsDB::get_exercise_id(int id) const
{
    return const_cast<MathsDB*>(this)->get_exercise_id(id);
}

int MathsDB::add_exercise(Exercise* exercise)
{
    WZ_RETURN_ON_WARN(add_object(exercise, this, C_ExerciseTag, std::string(), -1, std::string(), -1));
    return WZErrC_ok;
}

int MathsDB::create_exercise(Exercise*& exercise)
{
    exercise = new Exercise();
    return add_exercise(exercise);
}

bool MathsDB::exercise_referenced(int exerciseId) const
{
    for (const Go* go : m_gos.m_object)
        if (go->get_exercise() == exerciseId)
            return true;
    return false;
}

int MathsDB::delete_exercise(int exerciseId, const std::string& operation)
{
    if (exercise_referenced(exerciseId)) {
        Exercise* exercise = get_exercise_id(exerciseId);
        if (exercise != nullptr) {
            exercise->set_active(false);
            // A database that is not loaded has no operation to complete;
            // a loaded one whose operation cannot be journalled says so.
            if (is_loaded())
                WZ_RETURN_ON_WARN(complete_operation(operation));
        }
        return WZErrC_ok;
    }
    // A named deletion journals what is pending first as a step of its
    // own; the planning must not become one.
    if (is_loaded())
        WZ_RETURN_ON_WARN(journal_planning());
    WZ_RETURN_ON_WARN(delete_object(exerciseId, operation));
    return WZErrC_ok;
}

// ---------------------------------------------------------------------- runs

Go* MathsDB::get_go_id(int id)
{
    return living<Go>(get_object_by_id(id));
}

const Go* MathsDB::get_go_id(int id) const
{
    return const_cast<MathsDB*>(this)->get_go_id(id);
}

int MathsDB::add_go(int exerciseId, int& goId)
{
    Session* session = current_session();
    if (session == nullptr)
        return wzwarning(WZErrC_InvalidState, wzlocation(__FILE__, __LINE__),
                         "There is no current session to add the run to.");
    Go* go = new Go();
    go->set_exercise(exerciseId);
    WZ_RETURN_ON_WARN(add_object(go, this, C_GoTag, std::string(), -1, std::string(), -1));
    session->add_go(go->get_id());
    session->set_complete(false);
    goId = go->get_id();
    return WZErrC_ok;
}

int MathsDB::fill_questions(Go& go)
{
    const Exercise* exercise = get_exercise_id(go.get_exercise());
    if (exercise == nullptr)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(exercise->generate_questions(go, impl->m_incorrect));
    return WZErrC_ok;
}

namespace {
// The length of a run's time slot.
WZDuration run_length(const Go& go)
{
    return go.get_time().get_end() - go.get_time().get_start();
}
} // namespace

WZDuration MathsDB::get_best_time(int exerciseId, int skipGoId) const
{
    WZDuration best(0L);
    bool found = false;
    for (const Go* go : m_gos.m_object) {
        if (go->get_exercise() != exerciseId || (skipGoId >= 0 && go->get_id() == skipGoId))
            continue;
        const WZDuration length = run_length(*go);
        if (!(length > 0L))
            continue;
        if (!found || length < best) {
            best = length;
            found = true;
        }
    }
    return best;
}

namespace {
constexpr long long C_MicrosPerSecond = WZDate::C_MicroSecs;
constexpr long long C_MicrosPerDay = WZDate::C_DaySecs * C_MicrosPerSecond;

// Whether every field of the date lies in its range: the length between two
// such dates fits in microseconds held as a long long.
bool plain_fields(const WZDate& date)
{
    return date.get_year() >= WZDate::C_MinStoredYear && date.get_year() <= WZDate::C_MaxStoredYear
           && date.get_day_of_year() >= 0 && date.get_day_of_year() <= 366 && date.get_second_of_day() >= 0
           && date.get_second_of_day() < WZDate::C_DaySecs && date.get_microsecond() >= 0
           && date.get_microsecond() < WZDate::C_MicroSecs;
}

// A run's length in microseconds, worked out from the two instants' fields
// as the date subtraction does (both hold universal time, so the zones they
// are shown in play no part); false when a field lies outside its range.
bool run_length_micros(const Go& go, long long& micros)
{
    const WZDate& start = go.get_time().get_start();
    const WZDate& end = go.get_time().get_end();
    if (!plain_fields(start) || !plain_fields(end))
        return false;
    long long days = end.get_day_of_year() - start.get_day_of_year();
    if (end.get_year() != start.get_year())
        days += WZDateUtils::days_before_year(end.get_year()) - WZDateUtils::days_before_year(start.get_year());
    micros = days * C_MicrosPerDay
             + static_cast<long long>(end.get_second_of_day() - start.get_second_of_day()) * C_MicrosPerSecond
             + (end.get_microsecond() - start.get_microsecond());
    return true;
}

// The shortest run of each exercise, the first of equals, by lengths in
// microseconds; false when a run's length cannot be taken that way.
bool shortest_runs(const WZDBContainer<Go>& gos, std::unordered_map<int, std::pair<long long, const Go*>>& shortest)
{
    for (const Go* go : gos.m_object) {
        long long length = 0;
        if (!run_length_micros(*go, length))
            return false;
        if (length <= 0)
            continue;
        const auto found = shortest.find(go->get_exercise());
        if (found == shortest.end())
            shortest.emplace(go->get_exercise(), std::make_pair(length, go));
        else if (length < found->second.first)
            found->second = std::make_pair(length, go);
    }
    return true;
}
} // namespace

std::map<int, WZDuration> MathsDB::get_best_times() const
{
    std::map<int, WZDuration> best;
    // The usual case: every length taken as a count of microseconds, and
    // only each exercise's shortest run measured as a duration.
    std::unordered_map<int, std::pair<long long, const Go*>> shortest;
    if (shortest_runs(m_gos, shortest)) {
        for (const auto& entry : shortest)
            best.emplace(entry.first, run_length(*entry.second.second));
        return best;
    }
    for (const Go* go : m_gos.m_object) {
        const WZDuration length = run_length(*go);
        if (!(length > 0L))
            continue;
        const auto found = best.find(go->get_exercise());
        if (found == best.end())
            best.emplace(go->get_exercise(), length);
        else if (length < found->second)
            found->second = length;
    }
    return best;
}

std::vector<double> MathsDB::get_times(const Go& run) const
{
    std::vector<double> times;
    for (const Go* go : m_gos.m_object) {
        if (go->get_exercise() != run.get_exercise())
            continue;
        const WZDuration length = run_length(*go);
        if (length > 0L)
            times.push_back(length.get_as_dseconds());
    }
    return times;
}

int MathsDB::get_remaining_exercises() const
{
    const Session* session = current_session();
    if (session == nullptr)
        return 0;
    int remaining = session->get_ngos();
    for (int i = 0; i < session->get_ngos(); ++i) {
        const Go* go = get_go_id(session->get_go_no(i));
        if (go != nullptr && go->is_complete())
            --remaining;
    }
    return remaining;
}

// ------------------------------------------------------------------ planning

Session* MathsDB::current_session()
{
    // The first open session; the window asks often, and the open session
    // is usually the last of many, so no dates are compared on the way.
    for (Session* session : m_sessions.m_object)
        if (!session->get_complete())
            return session;
    // None open: the latest started, the first of equals.
    WZDate latest(1970, 0, 0, 0, 0, 0, 0, WZDate::C_GMT);
    Session* candidate = nullptr;
    for (Session* session : m_sessions.m_object) {
        if (latest < session->get_start()) {
            candidate = session;
            latest = session->get_start();
        }
    }
    return candidate;
}

const Session* MathsDB::current_session() const
{
    return const_cast<MathsDB*>(this)->current_session();
}

WZDate MathsDB::first_run_start(const Session& session) const
{
    WZDate first(WZDate::E_Blank);
    for (int i = 0; i < session.get_ngos(); ++i) {
        const Go* go = get_go_id(session.get_go_no(i));
        if (go != nullptr && go->is_started() && (!first.is_ok() || go->get_time().get_start() < first))
            first = go->get_time().get_start();
    }
    return first;
}

WZDate MathsDB::session_start(const Session& session) const
{
    const WZDate firstRun = first_run_start(session);
    if (session.get_start().is_ok() && (firstRun.is_ok() || session.get_complete()))
        return session.get_start();
    // The start follows the clock, or a run started since the last planning.
    const bool planned = session.get_id() == impl->m_followingSession && impl->m_followedAt.is_ok();
    if (planned)
        return impl->m_followedAt;
    return firstRun.is_ok() ? firstRun : WZDateUtils::now();
}

int MathsDB::discard_go(int goId)
{
    // A start-up script that failed on the run is still listed.
    if (const Go* go = get_go_id(goId))
        keep_script_errors(*go);
    for (Session* session : m_sessions.m_object)
        session->remove_go(goId);
    WZ_RETURN_ON_WARN(delete_object(goId, std::string()));
    return WZErrC_ok;
}

int MathsDB::cleanup_incomplete(bool closeCurrent)
{
    // Ids first: deleting objects changes the containers being walked.
    std::vector<int> goIds;
    for (const Go* go : m_gos.m_object)
        if (!go->is_complete() && go->is_started() && !go->is_active())
            goIds.push_back(go->get_id());
    for (size_t i = goIds.size(); i-- > 0;)
        WZ_RETURN_ON_WARN(discard_go(goIds[i]));

    const Session* current = current_session();
    std::vector<Session*> sessions(m_sessions.m_object.begin(), m_sessions.m_object.end());
    for (size_t i = sessions.size(); i-- > 0;) {
        Session* session = sessions[i];
        if (session == current && !closeCurrent)
            continue;
        // A closed session's start is what it was when it closed.
        if (session->get_start().is_blank())
            session->set_start(session_start(*session));
        session->set_complete(true);
        // An empty session is a leftover, unless it carries scripts: those
        // are the document's own, and a start-up script's failure is shown
        // from them after the clean-up.
        if (session->get_ngos() == 0 && session->get_nscripts() == 0)
            WZ_RETURN_ON_WARN(delete_object(session->get_id(), std::string()));
    }
    return WZErrC_ok;
}

int MathsDB::add_session_now(Session*& session)
{
    // Its start follows the clock from now (a blank start, see session_start).
    session = new Session();
    WZ_RETURN_ON_WARN(add_object(session, this, C_SessionTag, std::string(), -1, std::string(), -1));
    return WZErrC_ok;
}

int MathsDB::start()
{
    if (!is_loaded())
        return WZErrC_ok;
    // The create scripts of the runs planned share one time limit.
    const WZScriptWatch::Sweep sweep;
    WZ_RETURN_ON_WARN(cleanup_incomplete(true));
    Session* session = nullptr;
    WZ_RETURN_ON_WARN(add_session_now(session));
    WZ_RETURN_ON_WARN(update_session(*session));
    // Journalled now: a save would otherwise journal it as a step that
    // undo cannot pass.
    WZ_RETURN_ON_WARN(journal_planning());
    return WZErrC_ok;
}

int MathsDB::journal_planning()
{
    // While an object is being edited its changes are pending for the
    // operation its commit names (the commit's own recalculation plans
    // too): journalled now, they would go with the step before, and the
    // commit would find nothing left to name.
    if (!is_loaded() || object_edited())
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(complete_operation(std::string()));
    return WZErrC_ok;
}

int MathsDB::journal_run()
{
    WZ_RETURN_ON_WARN(journal_pending());
    return WZErrC_ok;
}

namespace {

// Puts each run of the session that is not among the kept ones back in its
// exercise's place: before the first kept run of an exercise listed after
// its own in the document (a run whose exercise is gone counts as last).
// One pass over the runs, the kept ones in their order.
void place_runs_brought_back(const MathsDB& db, Session& session, const std::unordered_set<int>& kept)
{
    std::unordered_map<int, int> place;
    for (int i = 0; i < db.get_nexercises(); ++i)
        if (const Exercise* exercise = db.get_exercise_no(i))
            place.emplace(exercise->get_id(), i);
    const auto place_of = [&](int goId) {
        const Go* go = db.get_go_id(goId);
        const auto found = go != nullptr ? place.find(go->get_exercise()) : place.end();
        return found != place.end() ? found->second : db.get_nexercises();
    };
    std::vector<std::pair<int, int>> stayed;  // place, run
    std::vector<std::pair<int, int>> brought; // place, run
    for (int i = 0; i < session.get_ngos(); ++i) {
        const int goId = session.get_go_no(i);
        (kept.count(goId) > 0 ? stayed : brought).emplace_back(place_of(goId), goId);
    }
    if (brought.empty())
        return;
    std::stable_sort(brought.begin(), brought.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    (void)session.clear_gos();
    size_t next = 0;
    for (const auto& run : stayed) {
        for (; next < brought.size() && brought[next].first < run.first; ++next)
            (void)session.add_go(brought[next].second);
        (void)session.add_go(run.second);
    }
    for (; next < brought.size(); ++next)
        (void)session.add_go(brought[next].second);
}

} // namespace

int MathsDB::undo_step(bool redo)
{
    if (redo ? !can_redo() : !can_undo())
        return WZErrC_ok;
    const Session* before = current_session();
    const int sessionId = before != nullptr ? before->get_id() : -1;
    std::unordered_set<int> kept;
    for (int i = 0; before != nullptr && i < before->get_ngos(); ++i)
        kept.insert(before->get_go_no(i));
    WZ_RETURN_ON_WARN(journal_planning());
    WZ_RETURN_ON_WARN(redo ? WZDatabase::redo() : WZDatabase::undo());
    Session* after = current_session();
    if (after == nullptr || after->get_id() != sessionId) {
        WZ_RETURN_ON_WARN(start());
    } else {
        // The planning appends the run of an exercise the step brought
        // back (the undo of its delete, the redo of its add): it goes back
        // to its exercise's place among the runs, where it was before the
        // step that took the exercise away.
        WZ_RETURN_ON_WARN(update_session(*after));
        place_runs_brought_back(*this, *after, kept);
        WZ_RETURN_ON_WARN(journal_planning());
    }
    return WZErrC_ok;
}

int MathsDB::undo()
{
    return WZ_PASS_ON(undo_step(false));
}

int MathsDB::redo()
{
    return WZ_PASS_ON(undo_step(true));
}

int MathsDB::update()
{
    Session* session = current_session();
    if (session == nullptr)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(update_session(*session));
    WZ_RETURN_ON_WARN(journal_planning());
    return WZErrC_ok;
}

int MathsDB::recalculate(E_RecalcLevel)
{
    WZ_RETURN_ON_WARN(cleanup_incomplete(false));
    Session* session = current_session();
    if (session == nullptr)
        WZ_RETURN_ON_WARN(add_session_now(session));
    WZ_RETURN_ON_WARN(update_session(*session));
    WZ_RETURN_ON_WARN(journal_planning());
    return WZErrC_ok;
}

int MathsDB::update_session(Session& session)
{
    const WZScriptWatch::Sweep sweep;
    // 1. The start follows the clock until one of the session's runs starts,
    //    taken as this planning's time and kept in memory (session_start),
    //    so that an idle session changes nothing: it is stored only once a
    //    run started, as the time it had then, and is blank while it
    //    follows the clock, also again once its started runs were all
    //    discarded.
    if (!first_run_start(session).is_ok()) {
        if (!session.get_start().is_blank())
            session.set_start(WZDate(WZDate::E_Blank));
        impl->m_followingSession = session.get_id();
        impl->m_followedAt = WZDateUtils::now();
    } else if (session.get_start().is_blank()) {
        session.set_start(session_start(session));
    }
    const WZDate start = session_start(session);

    // 2. A waiting repeat run that holds fewer questions than it would now
    //    ask is emptied, to be filled again from the longer list. A run that
    //    is open, under way or finished keeps its questions and its time.
    const int listSize = impl->m_incorrect.size();
    for (int i = 0; i < session.get_ngos(); ++i) {
        Go* go = get_go_id(session.get_go_no(i));
        if (go == nullptr || go->is_active() || go->is_started() || go->is_complete())
            continue;
        const Exercise* exercise = get_exercise_id(go->get_exercise());
        if (exercise == nullptr || exercise->get_type() != Exercise::E_RepeatIncorrect)
            continue;
        if (go->get_nquestions() < std::min(listSize, exercise->get_number()))
            go->clear();
    }

    // 3. The exercises done in this session.
    std::unordered_set<int> done;
    for (int i = 0; i < session.get_ngos(); ++i) {
        const Go* go = get_go_id(session.get_go_no(i));
        if (go != nullptr && go->is_complete())
            done.insert(go->get_exercise());
    }

    // 4. Pruning, over every run, last to first. The exercises are looked up
    //    in a small map of their own rather than in the whole object index.
    //    The same pass notes the latest start of the finished runs (finished
    //    runs are never discarded here) of each exercise that step 5 asks
    //    about: the active ones on a daily or weekly schedule.
    struct Entry
    {
        const Exercise* exercise;
        bool wantsLatest;
        bool finished;
        WZDate latest;
    };
    std::unordered_map<int, Entry> exerciseById;
    for (const Exercise* exercise : m_exercises.m_object) {
        const int schedule = exercise->get_schedule();
        const bool wantsLatest = exercise->get_active()
                                 && (schedule == Exercise::E_Daily || schedule == Exercise::E_Weekly);
        exerciseById.emplace(exercise->get_id(), Entry{exercise, wantsLatest, false, WZDate()});
    }
    std::vector<int> discard;
    for (const Go* go : m_gos.m_object) {
        const auto found = exerciseById.find(go->get_exercise());
        Entry* entry = found == exerciseById.end() ? nullptr : &found->second;
        if (entry == nullptr) {
            discard.push_back(go->get_id());
        } else if (go->is_complete()) {
            if (!entry->wantsLatest)
                continue;
            const WZDate& start = go->get_time().get_start();
            if (!entry->finished || entry->latest < start) {
                entry->latest = start;
                entry->finished = true;
            }
        } else if (!go->is_active() && (!entry->exercise->get_active() || done.count(entry->exercise->get_id()) > 0)) {
            discard.push_back(go->get_id());
        }
    }
    for (size_t i = discard.size(); i-- > 0;)
        WZ_RETURN_ON_WARN(discard_go(discard[i]));

    // 5. New runs for the active exercises that nothing covers. A run of the
    //    session covers its exercise while unfinished or, once finished,
    //    within the schedule's period; for the daily and weekly schedules a
    //    finished run of any session within the period covers it as well.
    std::unordered_set<int> covered;
    for (int i = 0; i < session.get_ngos(); ++i) {
        const Go* go = get_go_id(session.get_go_no(i));
        if (go == nullptr)
            continue;
        const Exercise* exercise = get_exercise_id(go->get_exercise());
        if (exercise != nullptr && exercise->go_time_expired(*go, start))
            covered.insert(exercise->get_id());
    }
    std::vector<Exercise*> exercises(m_exercises.m_object.begin(), m_exercises.m_object.end());
    for (const Exercise* exercise : exercises) {
        if (!exercise->get_active())
            continue;
        if (exercise->get_type() == Exercise::E_RepeatIncorrect && listSize == 0)
            continue;
        if (covered.count(exercise->get_id()) > 0)
            continue;
        const int schedule = exercise->get_schedule();
        if (schedule == Exercise::E_Daily || schedule == Exercise::E_Weekly) {
            // (An exercise made since the pass above has no finished run.)
            const auto entry = exerciseById.find(exercise->get_id());
            if (entry != exerciseById.end() && entry->second.finished
                && entry->second.latest >= exercise->period_start(start))
                continue;
        }
        Go* go = new Go();
        go->set_exercise(exercise->get_id());
        WZ_RETURN_ON_WARN(add_object(go, this, C_GoTag, std::string(), -1, std::string(), -1));
        session.add_go(go->get_id());
    }
    return WZErrC_ok;
}

int MathsDB::collate_incorrect(const Go& go)
{
    for (int i = 0; i < go.get_nquestions(); ++i) {
        const Question* question = go.get_question_no(i);
        if (question == nullptr || question->get_wrongcount() <= 0)
            continue;
        bool listed = false;
        for (int j = 0; j < impl->m_incorrect.size() && !listed; ++j)
            listed = impl->m_incorrect[j] != nullptr && impl->m_incorrect[j]->get_text() == question->get_text();
        if (listed)
            continue;
        Question* entry = new Question();
        entry->set_text(question->get_text());
        entry->set_solution(question->get_solution());
        impl->m_incorrect.push_back(entry);
    }
    return WZErrC_ok;
}

const WZPtrArray<Question>& MathsDB::get_incorrect() const
{
    return impl->m_incorrect;
}

// ------------------------------------------------------------------ pictures

const std::string& MathsDB::get_imagedir() const
{
    return impl->m_imageDir;
}

void MathsDB::set_imagedir(const std::string& path)
{
    if (path == impl->m_imageDir)
        return;
    keep_before_change();
    (void)store_security_bookmark(C_ImageBookmark, path); // kept for this run only when it fails
    impl->m_viewed.clear();
    impl->m_imageDir = path;
    changed(__LINE__);
}

void MathsDB::set_current_image(const std::string& path)
{
    keep_before_change();
    impl->m_currentImage = path;
    changed(__LINE__);
}

const std::vector<std::string>& MathsDB::get_viewed() const
{
    return impl->m_viewed;
}

int MathsDB::list_pictures(std::vector<std::string>& pictures) const
{
    pictures.clear();
    WZDirectory folder(impl->m_imageDir);
    WZ_RETURN_ON_WARN(folder.load(C_PictureFilter, true));
    for (int i = 0; i < folder.get_nfiles(); ++i) {
        const WZFile* file = folder.get_file_by_index(i);
        // A folder whose name happens to match a pattern is not a picture.
        if (file != nullptr && !file->is_directory())
            pictures.push_back(file->get_pathname());
    }
    return WZErrC_ok;
}

int MathsDB::get_current_image(std::string& path)
{
    keep_before_change();
    std::string& dir = impl->m_imageDir;
    std::string& current = impl->m_currentImage;
    if (!dir.empty() && !wz_dir_exists(dir) && !wz_file_exists(dir)) {
        dir.clear();
        current.clear();
        impl->m_viewed.clear();
        changed(__LINE__);
    }
    if (dir.empty()) {
        if (current.empty()) {
            current = C_ResourceImages.front();
            changed(__LINE__);
        }
    } else if (wz_dir_exists(dir)) {
        if (!current.empty() && !wz_file_exists(current))
            current.clear();
        if (current.empty()) {
            std::vector<std::string> pictures;
            WZ_RETURN_ON_WARN(list_pictures(pictures));
            if (pictures.empty()) {
                dir.clear();
                current = C_ResourceImages.front();
            } else {
                current = pictures.front();
                changed(__LINE__);
            }
        }
    } else if (current != dir) {
        current = dir;
        changed(__LINE__);
    }
    path = current;
    return WZErrC_ok;
}

int MathsDB::next_image(std::string& path)
{
    keep_before_change();
    path.clear();
    std::string& dir = impl->m_imageDir;
    if (!dir.empty() && !wz_dir_exists(dir) && wz_file_exists(dir)) {
        path = dir;
        return WZErrC_ok;
    }
    const std::string dirBefore = dir;
    std::vector<std::string> pictures;
    if (!dir.empty())
        WZ_RETURN_ON_WARN(list_pictures(pictures));
    if (pictures.empty()) {
        dir.clear();
        pictures = C_ResourceImages;
    }
    std::vector<std::string>& viewed = impl->m_viewed;
    const std::string before = impl->m_currentImage;
    const std::vector<std::string> viewedBefore = viewed;
    viewed.push_back(wz_filename(impl->m_currentImage));
    std::vector<std::string> unseen = viewed;
    impl->m_currentImage.clear();
    for (const std::string& picture : pictures) {
        auto shown = std::find(unseen.begin(), unseen.end(), wz_filename(picture));
        if (shown == unseen.end()) {
            impl->m_currentImage = picture;
            break;
        }
        unseen.erase(shown);
    }
    if (impl->m_currentImage.empty()) {
        viewed.clear();
        impl->m_currentImage = pictures.front();
    }
    path = impl->m_currentImage;
    // The rotation is stored: a move the file does not yet hold must reach
    // it with the next save or journal write.
    if (dir != dirBefore || impl->m_currentImage != before || viewed != viewedBefore)
        changed(__LINE__);
    return WZErrC_ok;
}

// ----------------------------------------------------------------- reminders

const std::vector<WZDuration>& MathsDB::get_reminders() const
{
    return impl->m_reminder;
}

std::vector<WZDuration>& MathsDB::edit_reminders()
{
    keep_before_change();
    changed(__LINE__);
    return impl->m_reminder;
}
