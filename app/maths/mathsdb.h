#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfactory.h"
#include "LibDate/date/wzduration.h"
#include "app/maths/exercise.h"
#include "app/maths/go.h"
#include "app/maths/question.h"
#include "app/maths/session.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The maths application's document: the exercises ("E"), their practice
// runs ("G") and the sessions ("S"), with the stored reminder times and
// reward-picture rotation, and a memory-only list of the questions answered
// wrongly, from which the repeat-incorrect exercise takes its questions.
//
// Session planning: every start discards abandoned runs, closes earlier
// sessions and opens a new session with one run for each active exercise
// that its schedule makes due; re-planning keeps the runs that still matter.
class MathsDB : public WZDatabase, public WZDBFactory<MathsDB>
{
public:
    static const std::string C_DataType;      // "ZAVozar"
    static const std::string C_FileExtension; // ".zavozar"
    static const std::string C_ExerciseTag;   // "E"
    static const std::string C_GoTag;         // "G"
    static const std::string C_SessionTag;    // "S"
    static const std::string C_ImageBookmark; // "ImageBookmark"
    static constexpr int C_NotifySession = 800;
    // The built-in reward pictures, in rotation order.
    static const std::vector<std::string>& resource_images();

    MathsDB();
    MathsDB(const MathsDB& other);
    ~MathsDB() override;

    MathsDB& operator=(const MathsDB& other);
    bool operator==(const MathsDB& other) const;
    bool operator!=(const MathsDB& other) const { return !(*this == other); }
    void set_defaults(bool base);
    static int create_wzobject(WZObject*& out, const WZObject* source);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    bool has_user_data() const override;
    bool uses_spec() const override { return true; }
    int recalculate(E_RecalcLevel level) override;
    WZDatabase* create_verification_db(const std::string& appType) const override;
    bool allow_children() const override { return false; }

    // Exercises.
    int get_nexercises() const;
    Exercise* get_exercise_no(int index) const;
    Exercise* get_exercise_id(int id);
    const Exercise* get_exercise_id(int id) const;
    int add_exercise(Exercise* exercise);
    int create_exercise(Exercise*& exercise);
    bool exercise_referenced(int exerciseId) const;
    // Retires an exercise that runs refer to (kept, inactive) and deletes
    // any other, as one undo step under the operation's name.
    int delete_exercise(int exerciseId, const std::string& operation = "Remove Exercise");

    // Runs.
    Go* get_go_id(int id);
    const Go* get_go_id(int id) const;
    int add_go(int exerciseId, int& goId);
    int fill_questions(Go& go);
    // The shortest positive run time of the exercise, skipping one run; zero when none.
    WZDuration get_best_time(int exerciseId, int skipGoId) const;
    // The best time of every exercise that has a positive run time, in one
    // pass over the runs: what get_best_time gives for each, skipping none.
    std::map<int, WZDuration> get_best_times() const;
    // The positive run times in seconds of the runs of the run's exercise.
    std::vector<double> get_times(const Go& go) const;
    int get_remaining_exercises() const;

    // Session planning.
    Session* current_session();
    const Session* current_session() const;
    int cleanup_incomplete(bool closeCurrent);
    int start();
    // Plans the session; stores its start only once a run of it starts.
    int update_session(Session& session);
    // The session's start as planning and the window take it: while the
    // session is open and none of its runs has started, it follows the
    // clock: the time of its last planning in this program (kept in memory
    // only, so that an idle session is no change to save and send), or the
    // clock when this program has not planned it. Once a run started it is
    // the start stored, or before planning stored it the same time as
    // before (the start of its first run when not planned here). A closed
    // session keeps the start stored when it closed; without one it
    // follows the clock too, as the current session does when all are
    // closed.
    WZDate session_start(const Session& session) const;
    int update();
    int collate_incorrect(const Go& go);
    const WZPtrArray<Question>& get_incorrect() const;

    // Journalling. The planning of the session (its start following the
    // clock, its planned runs, the session a load or Finished starts) is no
    // step of the user's: it goes into the journal with the newest step
    // rather than as a step of its own, which undo could not pass.
    int journal_planning();
    // A finished or closed practice run: journalled at once as a step that
    // cannot be undone, so that neither a kill nor an undo loses it.
    int journal_run();
    // Undoes (redo false) or redoes the newest user step, then plans the
    // session again: a session that went with the step is started afresh.
    int undo_step(bool redo);
    // The undo and redo that every window starts (the quick tour too):
    // undo_step's.
    int undo() override;
    int redo() override;

    // Reward pictures.
    const std::string& get_imagedir() const;
    void set_imagedir(const std::string& path);
    void set_current_image(const std::string& path);
    int get_current_image(std::string& path);
    int next_image(std::string& path);
    const std::vector<std::string>& get_viewed() const;

    // Reminder times of day, as offsets from midnight.
    const std::vector<WZDuration>& get_reminders() const;
    std::vector<WZDuration>& edit_reminders();

private:
    int add_session_now(Session*& session);
    // The earliest start of the session's started runs; blank when none.
    WZDate first_run_start(const Session& session) const;
    int discard_go(int goId);
    int list_pictures(std::vector<std::string>& pictures) const;
    void changed(int line);

    // The exercise ("E"), run ("G") and session ("S") containers.
    WZDBContainer<Exercise> m_exercises;
    WZDBContainer<Go> m_gos;
    WZDBContainer<Session> m_sessions;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

std::ostream& operator<<(std::ostream& out, const MathsDB& database);
