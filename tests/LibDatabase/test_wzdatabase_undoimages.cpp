// Undo and redo of the last steps of a session apply the images kept in
// memory; what memory does not hold is rebuilt from the undo base and the
// journal. Both must give the same document.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzdbundoimages.h"
#include "LibObject/object/wzobjectcreate.h"
#include "tests/LibDatabase/dbjournalutil.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Notes = std::map<int, std::string>;

Notes notes_of(const WZDatabase& db)
{
    return dbtest::living_notes(db);
}

int add_note(WZDatabase& db, const std::string& text)
{
    return dbtest::value_of([&] { return dbtest::add_note(db, text, "Add note") > 0 ? WZErrC_ok : wzerrorvalue(); });
}

int edit_note(WZDatabase& db, int id, const std::string& text)
{
    return dbtest::value_of([&] {
        const int opened = db.edit_object(id, false, -1);
        if (iswzwarn(opened))
            return opened;
        dynamic_cast<WZDBNote*>(db.get_object_by_id(id))->set_text(text);
        return db.commit_object(id, "Edit note");
    });
}

int step(WZDatabase& db, bool undo)
{
    return dbtest::value_of([&] { return undo ? db.undo() : db.redo(); });
}

int open_standard(WZDatabase& db, const std::string& path)
{
    return dbtest::value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); });
}

// Moves a file out of the way for the life of the guard: a step that must
// read it fails, one served from memory does not notice.
class Hidden
{
public:
    explicit Hidden(std::string path)
        : m_path(std::move(path))
    {
        EXPECT_EQ(0, std::rename(m_path.c_str(), (m_path + ".hidden").c_str())) << m_path;
    }
    ~Hidden() { std::rename((m_path + ".hidden").c_str(), m_path.c_str()); }

private:
    std::string m_path;
};

std::string base_of(const WZDatabase& db)
{
    return db.get_base_file().empty() ? db.get_filename() : db.get_base_file();
}

} // namespace

TEST(WZDatabaseUndoImages, RandomStepsUndoneAndRedoneFromMemoryGiveWhatTheRebuildGives)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/random.zavozar";
    auto held = std::make_unique<WZDatabase>("T");
    ASSERT_EQ(WZErrC_ok, held->create(path, false));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(WZErrC_ok, add_note(*held, "first " + std::to_string(i)));
    std::mt19937 random(4811);
    int undos = 0;
    for (int round = 0; round < 360; ++round) {
        WZDatabase& db = *held;
        clock.advance(1);
        const Notes live = notes_of(db);
        std::vector<int> ids;
        for (const auto& note : live)
            ids.push_back(note.first);
        const int pick = static_cast<int>(random() % 24);
        const int id = ids.empty() ? -1 : ids[random() % ids.size()];
        if (pick < 5 || id < 0) {
            ASSERT_EQ(WZErrC_ok, add_note(db, "note " + std::to_string(round))) << round;
        } else if (pick < 9) {
            ASSERT_EQ(WZErrC_ok, edit_note(db, id, "edit " + std::to_string(round))) << round;
        } else if (pick < 11) {
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.delete_object(id, "Delete note"); })) << round;
        } else if (pick < 18) {
            const bool undo = pick < 15;
            if (!(undo ? db.can_undo() : db.can_redo()))
                continue;
            ASSERT_EQ(WZErrC_ok, step(db, undo)) << round << dbtest::take_error_text();
            ++undos;
            const std::string fromMemory = dbtest::text_of(db);
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.load_base(); })) << dbtest::take_error_text();
            ASSERT_EQ(fromMemory, dbtest::text_of(db)) << "round " << round << (undo ? " undo" : " redo");
        } else if (pick >= 20) {
            // A change through the object's setters, outside an edit.
            WZDBNote* note = dynamic_cast<WZDBNote*>(db.get_object_by_id(id));
            ASSERT_NE(nullptr, note);
            if (pick < 22)
                note->set_text("set " + std::to_string(round));
            else
                note->set_var_value("v" + std::to_string(pick), std::to_string(round), false);
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.complete_operation("Set note"); })) << round;
        } else if (pick == 18) {
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }))
                << dbtest::take_error_text();
        } else if (pick == 19) {
            // A kill and a restart: what the session held in memory is gone.
            auto next = std::make_unique<WZDatabase>("T");
            ASSERT_EQ(WZErrC_ok, open_standard(*next, path)) << dbtest::take_error_text();
            held = std::move(next);
        }
    }
    EXPECT_GT(undos, 50);
}

TEST(WZDatabaseUndoImages, TheLastHundredStepsNeedNoFileAndAnOlderOneIsRebuilt)
{
    const std::string path = wztest::temp_dir() + "/hundred.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "kept"));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); }));
    std::vector<Notes> before;
    for (int i = 0; i < 105; ++i) {
        before.push_back(notes_of(db));
        ASSERT_EQ(WZErrC_ok, i % 3 == 0 ? add_note(db, "added " + std::to_string(i))
                                        : edit_note(db, 1, "edit " + std::to_string(i)));
    }
    {
        const Hidden base(base_of(db));
        const Hidden doc(path);
        for (int i = 104; i >= 5; --i) {
            ASSERT_EQ(WZErrC_ok, step(db, true)) << i << dbtest::take_error_text();
            ASSERT_EQ(before[static_cast<size_t>(i)], notes_of(db)) << i;
        }
        // Redo too comes from memory, and the undo after it.
        ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
        ASSERT_EQ(before[6], notes_of(db));
        ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
        ASSERT_EQ(before[5], notes_of(db));
        // The 101st step back is no longer in memory: it needs the files.
        EXPECT_TRUE(iswzwarn(step(db, true)));
        get_wzerror()->clear_all();
        EXPECT_EQ(before[5], notes_of(db)) << "a rebuild that cannot start leaves the document";
    }
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ(before[4], notes_of(db));
}

TEST(WZDatabaseUndoImages, AfterARestartTheLastSessionsStepsAreRebuiltAndTheNewOnesComeFromMemory)
{
    const std::string path = wztest::temp_dir() + "/restart.zavozar";
    // Killed after two operations.
    WZDatabase killed("T");
    ASSERT_EQ(WZErrC_ok, killed.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(killed, "one"));
    const Notes first = notes_of(killed);
    ASSERT_EQ(WZErrC_ok, edit_note(killed, 1, "two"));
    const Notes second = notes_of(killed);
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
    ASSERT_EQ(second, notes_of(db));
    {
        const Hidden base(base_of(db));
        EXPECT_TRUE(iswzwarn(step(db, true))) << "nothing of the last session is in memory";
        get_wzerror()->clear_all();
    }
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ(first, notes_of(db));
    ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
    EXPECT_EQ(second, notes_of(db));
    // An operation of this session is undone and redone from memory.
    ASSERT_EQ(WZErrC_ok, edit_note(db, 1, "three"));
    const Hidden base(base_of(db));
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ(second, notes_of(db));
    ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
    EXPECT_EQ((Notes{{1, "three"}}), notes_of(db));
    // The step before it is the last session's: it needs the files.
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_TRUE(iswzwarn(step(db, true)));
    get_wzerror()->clear_all();
    EXPECT_EQ(second, notes_of(db));
}

TEST(WZDatabaseUndoImages, ANewStepAfterUndoDropsTheRedoAndUndoesFromMemory)
{
    const std::string path = wztest::temp_dir() + "/drop.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "one"));
    const Notes one = notes_of(db);
    ASSERT_EQ(WZErrC_ok, add_note(db, "two"));
    const Hidden base(base_of(db));
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    ASSERT_EQ(one, notes_of(db));
    ASSERT_EQ(WZErrC_ok, edit_note(db, 1, "one edited"));
    EXPECT_FALSE(db.can_redo());
    EXPECT_EQ((Notes{{1, "one edited"}}), notes_of(db));
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ(one, notes_of(db)) << "the undone add stays out";
    ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
    EXPECT_EQ((Notes{{1, "one edited"}}), notes_of(db));
    EXPECT_FALSE(db.can_redo());
}

// A setter that changes an object outside an edit, on an object this session
// has not touched before, keeps the object's earlier text itself: the step
// undoes and redoes from memory (the files hidden), to exactly the texts
// before and after it.
TEST(WZDatabaseUndoImages, AChangeThroughASetterUndoesFromMemory)
{
    struct Case
    {
        const char* name;
        std::function<void(WZDBNote&)> change;
    };
    const Case cases[] = {
        {"text", [](WZDBNote& note) { note.set_text("changed by its setter"); }},
        {"variable value", [](WZDBNote& note) { note.set_var_value("size", "large", false); }},
        {"two setters",
         [](WZDBNote& note) {
             note.set_text("first");
             note.set_var_value("size", "small", false);
             note.set_text("second");
         }},
    };
    wztest::TestClock clock;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = wztest::temp_dir() + "/setter" + std::to_string(n++) + ".zavozar";
        {
            WZDatabase made("T");
            ASSERT_EQ(WZErrC_ok, made.create(path, false));
            ASSERT_EQ(WZErrC_ok, add_note(made, "one"));
            ASSERT_EQ(WZErrC_ok, add_note(made, "two"));
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] {
                          made.get_object_by_id(2)->set_var_value("size", "medium", false);
                          return made.complete_operation("Size");
                      }));
            ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return made.save(false, false, false); }));
        }
        // A new session: memory knows no text of any object yet.
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
        clock.advance(5);
        const std::string before = dbtest::objects_text(db);
        c.change(*dynamic_cast<WZDBNote*>(db.get_object_by_id(2)));
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.complete_operation("Change"); }));
        const std::string after = dbtest::objects_text(db);
        ASSERT_NE(before, after);
        const Hidden base(base_of(db));
        const Hidden doc(path);
        ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
        EXPECT_EQ(before, dbtest::objects_text(db));
        ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
        EXPECT_EQ(after, dbtest::objects_text(db));
    }
}

// Reading a record over an object leaves what the record lacks: an undo
// applied from memory must not keep a variable the undone step added, and
// the next steps must journal no trace of such an apply.
TEST(WZDatabaseUndoImages, AVariableTheStepAddedGoesWithItsUndo)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/variable.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "one"));
    ASSERT_EQ(WZErrC_ok, edit_note(db, 1, "one edited"));
    clock.advance(5);
    const std::string before = dbtest::objects_text(db);
    for (const char* name : {"colour", "size"})
        db.get_object_by_id(1)->set_var_value(name, "green", false);
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.complete_operation("Colour"); }));
    const std::string after = dbtest::objects_text(db);
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ(before, dbtest::objects_text(db));
    ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
    EXPECT_EQ(after, dbtest::objects_text(db));
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    // A new step, then a restart: the journal replays to the same notes.
    ASSERT_EQ(WZErrC_ok, edit_note(db, 1, "edited again"));
    const std::string last = dbtest::objects_text(db);
    EXPECT_EQ(std::string::npos, last.find("colour"));
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
    EXPECT_EQ(last, dbtest::objects_text(reopened));
}

// The objects a step made have no text before it, in whatever order their
// ids were noted and whatever text was taken for them; the others keep what
// was taken, or what the last step left them.
TEST(WZDBUndoImages, ObjectsTheStepMadeHaveNoBeforeTextInAnyOrder)
{
    WZDBUndoImages images;
    images.set_known(2, WZDBUndoImages::Image(std::string("known 2")));
    images.set_known(8, WZDBUndoImages::Image(std::string("known 8")));
    images.keep_before(4, WZDBUndoImages::Image(std::string("taken 4")));
    for (int id : {10, 11, 7, 12, 2, 7, 3})
        images.note_created(id);
    images.keep_before(11, WZDBUndoImages::Image(std::string("taken 11")));
    const std::map<int, std::string> expected = {{1, "-"}, {2, ""},  {3, ""},        {4, "taken 4"},
                                                 {5, "-"}, {7, ""},  {8, "known 8"}, {9, "-"},
                                                 {10, ""}, {11, ""}, {12, ""},       {13, "-"}};
    for (const auto& [id, text] : expected) {
        bool known = false;
        const WZDBUndoImages::Image before = images.before_of(id, known);
        EXPECT_EQ(text != "-", known) << id;
        EXPECT_EQ(text, before ? std::string(before.text()) : (text == "-" ? "-" : "")) << id;
        EXPECT_EQ(text == "-", images.wants_before(id)) << id;
    }
    // The next step starts with nothing made.
    images.end_step();
    bool known = false;
    EXPECT_FALSE(images.before_of(10, known));
    EXPECT_FALSE(known);
    EXPECT_TRUE(images.wants_before(10));
    EXPECT_EQ("known 2", std::string(images.before_of(2, known).text()));
}

// A step without an operation name (a save's) is never undone: it holds no
// image, not even a slice of the text it wrote, and what it changed has no
// known text any more; later chunks fold into it, not into the step before.
TEST(WZDBUndoImages, AStepNoUndoReachesHoldsNoImage)
{
    WZDBUndoImages images;
    const auto step_of = [](int transaction, const std::string& operation,
                            const std::shared_ptr<const std::string>& written, std::vector<int> ids) {
        WZDBUndoImages::Step step;
        step.transaction = transaction;
        step.operation = operation;
        for (size_t k = 0; k < ids.size(); ++k)
            step.changes.push_back({ids[k], nullptr, WZDBUndoImages::Image(written, 2 * k, 2)});
        return step;
    };
    const auto edited = std::make_shared<const std::string>("a\nb\n");
    images.add_step(step_of(0, "Edit", edited, {1, 2}));
    const auto saved = std::make_shared<const std::string>("B\nC\n");
    images.add_step(step_of(1, "", saved, {2, 3}));
    EXPECT_EQ(1, saved.use_count());
    const WZDBUndoImages::Step* mark = images.find_step(1);
    ASSERT_NE(nullptr, mark);
    EXPECT_TRUE(mark->changes.empty());
    EXPECT_FALSE(mark->complete);
    EXPECT_FALSE(mark->direct);
    const std::map<int, std::string> expected = {{1, "a\n"}, {2, "-"}, {3, "-"}};
    for (const auto& [id, text] : expected) {
        bool known = false;
        const WZDBUndoImages::Image before = images.before_of(id, known);
        EXPECT_EQ(text != "-", known) << id;
        EXPECT_EQ(text == "-" ? "" : text, std::string(before.text())) << id;
        EXPECT_EQ(text == "-", images.wants_before(id)) << id;
    }
    const auto folded = std::make_shared<const std::string>("c\n");
    images.fold_into(1, {{3, nullptr, WZDBUndoImages::Image(folded, 0, 2)}}, true, true);
    EXPECT_TRUE(images.find_step(1)->changes.empty());
    EXPECT_EQ(2u, images.find_step(0)->changes.size());
    bool known = false;
    EXPECT_EQ("c\n", std::string(images.before_of(3, known).text()));
    EXPECT_TRUE(known);
}

namespace {

// A class whose record leaves out an empty mark and whose reading keeps the
// mark it holds when the record has none: a record read over it does not
// give back the text it was written from, so memory cannot serve its steps.
class Sticky : public WZDBObject
{
public:
    Sticky() { register_wzobject(); }
    Sticky(const Sticky& other)
        : WZDBObject(other)
        , mark(other.mark)
    {
        register_wzobject();
    }
    int serialise(std::istream* in, std::ostream* out, const std::string&, int flags) override
    {
        if (out == nullptr || !mark.empty())
            WZ_RETURN_ON_WARN(serialise_string(in, out, "Sticky", "mark", mark, false));
        return WZ_PASS_ON(WZDBObject::serialise(in, out, "WZDBObject", flags));
    }
    void register_wzobject() override { register_objectname("TestSticky", &Sticky::create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        return wzobject_create<Sticky>(out, source, "TestSticky");
    }
    std::string mark;
};

WZObjectPreReg s_sticky("TestSticky", &Sticky::create_wzobject);

} // namespace

// A step memory cannot serve falls back to the rebuild; when the rebuild
// cannot start (its base unreadable) the undo fails and changes nothing: the
// document and the step's status stay as they were.
TEST(WZDatabaseUndoImages, AFallbackThatCannotRebuildLeavesTheDocumentAndTheIndex)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/sticky.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    Sticky* sticky = new Sticky();
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.add_object(sticky, nullptr, "", "", -1, "Add", -1); }));
    const int id = sticky->get_id();
    clock.advance(5);
    ASSERT_EQ(WZErrC_ok, db.edit_object(id, false, -1));
    sticky->mark = "x";
    ASSERT_EQ(WZErrC_ok, db.commit_object(id, "Mark"));
    const std::string after = dbtest::objects_text(db);
    const auto mark_of = [&] {
        const Sticky* found = dynamic_cast<const Sticky*>(db.get_object_by_id(id));
        return found != nullptr ? found->mark : std::string("<none>");
    };
    const std::string before = dbtest::objects_text(db);
    const std::string index = wztest::read_file(db.get_index_file());
    {
        Hidden hidden(base_of(db));
        EXPECT_TRUE(iswzwarn(step(db, true)));
        EXPECT_EQ("Could not open the file " + base_of(db), dbtest::take_error_text());
        EXPECT_TRUE(db.is_loaded());
        EXPECT_EQ(before, dbtest::objects_text(db));
        EXPECT_EQ("x", mark_of());
        EXPECT_EQ("Mark", db.get_undo_operation());
        EXPECT_FALSE(db.can_redo());
    }
    // The index file keeps what it held; with the base back, the step is
    // rebuilt to the exact states.
    EXPECT_EQ(0u, wztest::read_file(db.get_index_file()).find(index));
    ASSERT_EQ(WZErrC_ok, step(db, true)) << dbtest::take_error_text();
    EXPECT_EQ("", mark_of());
    ASSERT_EQ(WZErrC_ok, step(db, false)) << dbtest::take_error_text();
    EXPECT_EQ(after, dbtest::objects_text(db));
}
