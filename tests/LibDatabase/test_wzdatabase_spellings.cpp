// One document reached by many paths is one document: one set of names, one
// lock, one journal, whatever path reaches it (WZDocumentSpelling).
//   Names:     every name of the set (scratch, journal, cache, lock) is the
//              same for every spelling of the path (a linked folder, "..", a
//              ".." out of a linked folder, "./", "//", a relative path),
//              made from the resolved path; also for a document and folders
//              not made yet, whose names are those they have once made.
//   Programs:  two programs opening one document by two spellings: the
//              second is refused while the first runs, and once the first
//              is killed it opens with all of the first's work, undo exact.
//   Upgrade:   the undo index and base and the journal the build before
//              named after the path as spelt are taken over, undo exact.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using dbtest::Notes;
using dbtest::Step;
using Model = dbtest::StepModel;

// A folder with the document's folder real/anna, a link to real and a link
// that leads into real/inner (so that "inner/.." is real itself, as the
// system resolves it, while a text-only clean-up makes it the test folder).
struct Place
{
    Place()
        : dir(wztest::temp_dir())
        , doc(dir + "/real/anna/doc.zavozar")
    {
        ok = ::mkdir((dir + "/real").c_str(), 0700) == 0 && ::mkdir((dir + "/real/inner").c_str(), 0700) == 0
             && ::symlink((dir + "/real").c_str(), (dir + "/link").c_str()) == 0
             && ::symlink((dir + "/real/inner").c_str(), (dir + "/inner").c_str()) == 0;
    }
    bool make_folder() const { return ::mkdir((dir + "/real/anna").c_str(), 0700) == 0; }

    struct Spelling
    {
        const char* name;
        std::string path;
    };
    // The other ways to write the document's path; the relative ones need
    // the test folder as working folder.
    std::vector<Spelling> spellings() const
    {
        return {
            {"through a linked folder", dir + "/link/anna/doc.zavozar"},
            {"with ..", dir + "/real/anna/../anna/doc.zavozar"},
            {"with a .. out of a linked folder", dir + "/inner/../anna/doc.zavozar"},
            {"with ./", dir + "/real/./anna/doc.zavozar"},
            {"with //", dir + "/real//anna/doc.zavozar"},
            {"relative", "real/anna/doc.zavozar"},
            {"relative through a linked folder, with ./", "./link/anna/doc.zavozar"},
        };
    }

    std::string dir;
    std::string doc;
    bool ok = false;
};

struct Names
{
    std::string scratch;
    std::string journal;
    std::string cache;
    std::string lock;
    bool operator==(const Names& other) const
    {
        return scratch == other.scratch && journal == other.journal && cache == other.cache && lock == other.lock;
    }
};

std::ostream& operator<<(std::ostream& os, const Names& names)
{
    return os << names.scratch << " " << names.journal << " " << names.cache << " " << names.lock;
}

Names names_of(const std::string& path)
{
    WZLockFile lock;
    const bool locked = lock.lock(path, false) == WZErrC_ok;
    return {WZDatabase::get_scratch_name(path), WZDatabase::partial_name(path), WZDatabase::get_cache_name(path, true),
            locked ? lock.get_lock_filename() : "(not locked)"};
}

} // namespace

// The names come from the resolved path: in the cache folder under the
// initials of the resolved folders, the file name with a dot and a key of 16
// hexadecimal digits; the same key in the scratch folder.
TEST(WZDocumentSpelling, EverySpellingNamesTheSameSetAlsoBeforeTheDocumentIsMade)
{
    const Place place;
    ASSERT_TRUE(place.ok);
    const dbtest::WorkingFolder here(place.dir);
    ASSERT_TRUE(here.ok());
    const std::string resolved = dbtest::resolved(place.dir) + "/real/anna/doc.zavozar";

    Names made;
    for (const char* stage : {"folder and document not made", "folder made", "document made"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "folder made")
            ASSERT_TRUE(place.make_folder());
        if (std::string(stage) == "document made")
            wztest::write_file(place.doc, "");
        const Names expected = names_of(place.doc);
        const std::string key = expected.scratch.substr(expected.scratch.size() - 16);
        EXPECT_EQ(std::string::npos, key.find_first_not_of("0123456789abcdef")) << expected.scratch;
        EXPECT_EQ(wzapplication()->get_scratch_dir() + "/doc.zavozar." + key, expected.scratch);
        EXPECT_EQ(expected.scratch + ".bpu", expected.journal);
        EXPECT_EQ(wzapplication()->get_cache_dir() + "/" + dbtest::folder_initials(resolved) + "/doc.zavozar." + key,
                  expected.cache);
        EXPECT_EQ(expected.cache + ".dblock", expected.lock);
        for (const auto& spelling : place.spellings()) {
            SCOPED_TRACE(spelling.name);
            EXPECT_EQ(expected, names_of(spelling.path));
        }
        // A document not made yet has the names it has once made.
        if (made.scratch.empty())
            made = expected;
        EXPECT_EQ(made, expected);
    }
}

namespace {

// The texts of the notes, in order: the ids a program gives are its own.
std::vector<std::string> texts(const Notes& notes)
{
    std::vector<std::string> all;
    for (const auto& note : notes)
        all.push_back(note.second);
    std::sort(all.begin(), all.end());
    return all;
}

// A program that opens the document as the document window does (the lock
// first, then the load with the journal replayed), in a child process: it
// runs each stage's steps, tells a byte when the stage is done (1 when every
// step went well) and waits for a byte before the next; after the last it
// runs until it is killed (when the guard ends, at the latest).
class FirstProgram
{
public:
    FirstProgram(const std::string& path, const std::vector<std::vector<Step>>& stages)
    {
        if (::pipe(m_told) != 0 || ::pipe(m_go) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0)
            run(path, stages);
    }
    ~FirstProgram() { kill(); }
    FirstProgram(const FirstProgram&) = delete;
    FirstProgram& operator=(const FirstProgram&) = delete;

    // Waits for the stage under way: true when it ran whole.
    bool stage_done()
    {
        char byte = 0;
        return m_child > 0 && ::read(m_told[0], &byte, 1) == 1 && byte == 1;
    }
    // Lets the next stage begin.
    bool go_on()
    {
        const char byte = 1;
        return m_child > 0 && ::write(m_go[1], &byte, 1) == 1;
    }
    void kill()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        m_child = -1;
        for (int* fd : {&m_told[0], &m_told[1], &m_go[0], &m_go[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    [[noreturn]] void run(const std::string& path, const std::vector<std::vector<Step>>& stages)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        WZLockFile lock;
        WZDatabase db("T");
        bool ok = lock.lock(path, false) == WZErrC_ok
                  && !iswzwarn(db.load(path, false, "", true, db.has_partial(path), false));
        for (const std::vector<Step>& stage : stages) {
            for (const Step& step : stage)
                ok = ok && !iswzwarn(dbtest::run_step(db, step));
            char byte = ok ? 1 : 0;
            if (::write(m_told[1], &byte, 1) != 1 || ::read(m_go[0], &byte, 1) != 1)
                break;
        }
        ::_exit(0);
    }

    pid_t m_child = -1;
    int m_told[2] = {-1, -1};
    int m_go[2] = {-1, -1};
};

// The document holds the model's notes, and undo goes back through each
// step the model went through, to the start.
void expect_undone_to_the_start(WZDatabase& db, Model model)
{
    EXPECT_EQ(texts(model.now), texts(dbtest::notes_of(db)));
    while (!model.undos.empty()) {
        ASSERT_TRUE(db.can_undo()) << texts(model.now).size() << " notes";
        ASSERT_EQ(WZErrC_ok, db.undo()) << dbtest::take_error_text();
        model.apply({'u', 0, ""});
        EXPECT_EQ(texts(model.now), texts(dbtest::notes_of(db)));
    }
}

} // namespace

// The same document opened by a second program through another path while
// the first has it open: the second meets the lock (the refusal the window
// turns into "locked by another user"), and takes nothing. Killed, the first
// leaves the lock and its journal to the next open, by whatever path: every
// completed step is there and undo goes back through each exactly.
TEST(WZDocumentSpelling, ASecondProgramByAnotherPathIsRefusedAndNothingIsLost)
{
    const Place place;
    ASSERT_TRUE(place.ok);
    ASSERT_TRUE(place.make_folder());
    const dbtest::WorkingFolder here(place.dir);
    ASSERT_TRUE(here.ok());
    int round = 0;
    for (const auto& other : place.spellings()) {
        for (const bool otherFirst : {false, true}) {
            SCOPED_TRACE(other.name);
            SCOPED_TRACE(otherFirst ? "the other path opened first" : "the other path opened second");
            const std::string first = otherFirst ? other.path : place.doc;
            const std::string second = otherFirst ? place.doc : other.path;
            // A document of its own each round, in the same folder.
            const std::string name = "doc" + std::to_string(++round) + ".zavozar";
            const std::string firstPath = wz_dirname(first) + name;
            const std::string secondPath = wz_dirname(second) + name;
            {
                WZDatabase made("T");
                ASSERT_EQ(WZErrC_ok, made.create(place.dir + "/real/anna/" + name, false));
            }
            const std::vector<std::vector<Step>> stages = {
                {{'a', 1, "x1"}, {'s', 0, ""}, {'a', 2, "x2"}},
                {{'a', 3, "x3"}},
            };
            Model model;
            FirstProgram program(firstPath, stages);
            const auto stage_done = [&](size_t stage) {
                if (!program.stage_done())
                    return false;
                for (const Step& step : stages[stage])
                    model.apply(step);
                return true;
            };
            EXPECT_TRUE(stage_done(0)) << "the first program did not open the document or run its steps";

            // The second program is refused, plainly and with force.
            WZLockFile lock;
            EXPECT_EQ(WZErrC_FileOpen, lock.lock(secondPath, false)) << dbtest::take_error_text();
            const int forced = lock.lock(secondPath, true);
            EXPECT_EQ(WZErrC_FileOpen, forced % 100000);
            EXPECT_TRUE(iswzwarn(forced));
            EXPECT_EQ("Could not lock " + secondPath + ": its lock file " + WZDatabase::get_cache_name(firstPath, true)
                          + ".dblock is held by another process.",
                      dbtest::take_error_text());

            // The first goes on, then is killed.
            EXPECT_TRUE(program.go_on() && stage_done(1)) << "the first program did not go on";
            program.kill();

            // The second opens it now, by its own path: all of the first's
            // work, and undo back to the start, step by step.
            ASSERT_EQ(WZErrC_ok, lock.lock(secondPath, false)) << dbtest::take_error_text();
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.load(secondPath, false, "", true, db.has_partial(secondPath), false))
                << dbtest::take_error_text();
            expect_undone_to_the_start(db, model);
            EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
            ASSERT_EQ(WZErrC_ok, db.unload());
            ASSERT_EQ(WZErrC_ok, lock.unlock());
            get_wzerror()->clear_all();
        }
    }
}

// The build before this one named the undo index and base under the
// initials of the path as spelt, and the scratch files after the file name
// as spelt: a program killed with the document open through a linked folder,
// or through a link to the file of another name, left its set there. The
// next open, by that path, takes it over: the journal is replayed and undo
// goes back through each step exactly; the earlier names are left empty.
TEST(WZDocumentSpelling, TheSetTheBuildBeforeNamedAfterTheSpellingIsTakenOver)
{
    const Place place;
    ASSERT_TRUE(place.ok);
    ASSERT_TRUE(place.make_folder());
    const struct
    {
        const char* name;
        std::string spelt;
    } rows[] = {
        {"through a linked folder", place.dir + "/link/anna/doc.zavozar"},
        {"through a link to the file, of another name", place.dir + "/real/anna/alias.zavozar"},
    };
    ASSERT_EQ(0, ::symlink((place.dir + "/real/anna/doc.zavozar").c_str(), rows[1].spelt.c_str()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& spelt = row.spelt;
        const std::string fileName = spelt.substr(spelt.rfind('/') + 1);
        ::unlink(place.doc.c_str());
        {
            WZDatabase made("T");
            ASSERT_EQ(WZErrC_ok, made.create(place.doc, false));
        }
        Model model;
        const std::vector<Step> steps = {{'a', 1, "x1"}, {'s', 0, ""}, {'a', 2, "x2"}, {'a', 3, "x3"}};
        {
            FirstProgram program(place.doc, {steps});
            ASSERT_TRUE(program.stage_done());
        }
        for (const Step& step : steps)
            model.apply(step);

        // The set as the build before left it: the same key, the spelt
        // initials and file name.
        const std::string key = WZDBFileSet::document_key(place.doc);
        const std::string cache = WZDatabase::get_cache_name(place.doc, true);
        const std::string scratch = WZDatabase::get_scratch_name(place.doc);
        const std::string speltCache = wzapplication()->get_cache_dir() + "/" + dbtest::folder_initials(spelt) + "/"
                                       + fileName + "." + key;
        const std::string speltScratch = wzapplication()->get_scratch_dir() + "/" + fileName + "." + key;
        ASSERT_NE(speltCache, cache);
        const std::vector<std::pair<std::string, std::string>> moves = {
            {cache + ".wzdbindex", speltCache + ".wzdbindex"},
            {cache + ".wzdbbase", speltCache + ".wzdbbase"},
            {scratch + ".bpu", speltScratch + ".bpu"},
            {scratch + ".owner", speltScratch + ".owner"},
        };
        for (const auto& move : moves)
            if (move.first != move.second && dbtest::exists(move.first))
                ASSERT_TRUE(wz_create_dir(wz_dirname(move.second), true) == WZErrC_ok
                            && ::rename(move.first.c_str(), move.second.c_str()) == 0)
                    << move.first;
        ASSERT_TRUE(dbtest::exists(speltCache + ".wzdbindex"));
        ASSERT_TRUE(dbtest::exists(speltScratch + ".bpu"));

        WZLockFile lock;
        ASSERT_EQ(WZErrC_ok, lock.lock(spelt, false)) << dbtest::take_error_text();
        WZDatabase db("T");
        ASSERT_TRUE(db.has_partial(spelt));
        ASSERT_EQ(WZErrC_ok, db.load(spelt, false, "", true, db.has_partial(spelt), false))
            << dbtest::take_error_text();
        EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
        for (const auto& move : moves) {
            EXPECT_TRUE(move.first == move.second || !dbtest::exists(move.second)) << move.second << " is left";
            EXPECT_TRUE(dbtest::exists(move.first)) << move.first << " is missing";
        }
        expect_undone_to_the_start(db, model);
        ASSERT_EQ(WZErrC_ok, db.unload());
        ASSERT_EQ(WZErrC_ok, lock.unlock());
        get_wzerror()->clear_all();
    }
}

namespace {

// What a link holds: its target's text; empty for anything that is no link.
std::string link_text(const std::string& path)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::string();
    char text[4096];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// The notes of the document at the path, read by a viewer.
std::vector<std::string> texts_on_disk(const std::string& path)
{
    WZDatabase viewer("T");
    if (iswzwarn(viewer.read(path, true, false)))
        return {"(does not load: " + dbtest::take_error_text() + ")"};
    return texts(dbtest::notes_of(viewer));
}

} // namespace

// A symbolic link to the document file (a relative one, an absolute one, a
// link to a link, one made before its document): a save by the link writes
// the file at its end, in that file's folder, and the link stays as it was.
// A program that has the document open by the link holds the one lock of
// the file: a second is refused by the link and by the file itself. Killed,
// it leaves its journal to the next open by the link: every completed step
// is there, the saved ones in the file itself.
TEST(WZDocumentSpelling, ALinkToTheFileLeadsEveryNameAndEverySaveToTheFile)
{
    const Place place;
    ASSERT_TRUE(place.ok);
    ASSERT_TRUE(place.make_folder());
    ASSERT_EQ(0, ::mkdir((place.dir + "/docs").c_str(), 0700));
    const struct
    {
        const char* name;
        const char* file;   // in real/anna
        const char* link;   // in docs
        std::string target; // the link's text
        const char* chain;  // a link in docs to the link, or none
        bool madeByLink;    // the document is made through the link
    } rows[] = {
        {"a relative link", "one.zavozar", "one.zavozar", "../real/anna/one.zavozar", nullptr, false},
        {"an absolute link of another name", "two.zavozar", "alias.zavozar", place.dir + "/real/anna/two.zavozar",
         nullptr, false},
        {"a link to a link", "three.zavozar", "three.zavozar", "../link/anna/three.zavozar", "chain.zavozar", false},
        {"a link made before its document", "four.zavozar", "four.zavozar", "../real/anna/four.zavozar", nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = place.dir + "/real/anna/" + row.file;
        const std::string link = place.dir + "/docs/" + row.link;
        ASSERT_EQ(0, ::symlink(row.target.c_str(), link.c_str()));
        std::string opened = link;
        if (row.chain != nullptr) {
            opened = place.dir + "/docs/" + row.chain;
            ASSERT_EQ(0, ::symlink(row.link, opened.c_str()));
        }
        Model model;
        {
            WZDatabase made("T");
            ASSERT_EQ(WZErrC_ok, made.create(row.madeByLink ? opened : file, false)) << dbtest::take_error_text();
        }
        EXPECT_EQ(row.target, link_text(link)) << "the new document took the link's place";

        // One save by the link.
        {
            WZLockFile lock;
            ASSERT_EQ(WZErrC_ok, lock.lock(opened, false)) << dbtest::take_error_text();
            EXPECT_EQ(lock.get_lock_filename(), WZDatabase::get_cache_name(file, true) + ".dblock");
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, db.load(opened, false, "", true, db.has_partial(opened), false))
                << dbtest::take_error_text();
            for (const Step& step : std::vector<Step>{{'a', 1, "x1"}, {'s', 0, ""}}) {
                ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, step)) << dbtest::take_error_text();
                model.apply(step);
            }
            EXPECT_EQ(row.target, link_text(link)) << "the save replaced the link";
            EXPECT_EQ(texts(model.now), texts_on_disk(file));
            for (const char* leftover : {".new", ".old"}) {
                EXPECT_FALSE(dbtest::exists(link + leftover)) << leftover;
                EXPECT_FALSE(dbtest::exists(file + leftover)) << leftover;
            }
            ASSERT_EQ(WZErrC_ok, db.unload());
            ASSERT_EQ(WZErrC_ok, lock.unlock());
        }

        // A program by the link, refused to a second by the link and by
        // the file, then killed after a save and more steps.
        const std::vector<std::vector<Step>> stages = {
            {{'a', 2, "x2"}, {'s', 0, ""}, {'a', 3, "x3"}},
            {{'a', 4, "x4"}},
        };
        {
            FirstProgram program(opened, stages);
            ASSERT_TRUE(program.stage_done()) << "the program by the link did not open the document or run its steps";
            for (const Step& step : stages[0])
                model.apply(step);
            for (const std::string& second : {file, link, opened}) {
                WZLockFile lock;
                EXPECT_EQ(WZErrC_FileOpen, lock.lock(second, false)) << second << " " << dbtest::take_error_text();
            }
            EXPECT_TRUE(program.go_on() && program.stage_done()) << "the program did not go on";
            for (const Step& step : stages[1])
                model.apply(step);
        }
        EXPECT_EQ(row.target, link_text(link));
        EXPECT_EQ((std::vector<std::string>{"x1", "x2"}), texts_on_disk(file)) << "the saved steps are not in the file";

        // The next open by the link replays the journal.
        WZLockFile lock;
        ASSERT_EQ(WZErrC_ok, lock.lock(opened, false)) << dbtest::take_error_text();
        WZDatabase db("T");
        ASSERT_TRUE(db.has_partial(opened));
        ASSERT_EQ(WZErrC_ok, db.load(opened, false, "", true, db.has_partial(opened), false))
            << dbtest::take_error_text();
        EXPECT_EQ(texts(model.now), texts(dbtest::notes_of(db)));
        ASSERT_EQ(WZErrC_ok, db.unload());
        ASSERT_EQ(WZErrC_ok, lock.unlock());
        get_wzerror()->clear_all();
    }
}

// The folder of the file a link leads to renamed while the document is open
// by the link: a save makes no folder at the old place (where it would be
// a document of its own), and says so; the link's own folder is still there.
TEST(WZDocumentSpelling, ASaveByALinkMakesNoFolderTheFileWasMovedOutOf)
{
    const std::string dir = wztest::temp_dir();
    ASSERT_TRUE(wz_create_dir(dir + "/real/anna", true) == WZErrC_ok);
    const std::string link = dir + "/maths.zavozar";
    ASSERT_EQ(0, ::symlink("real/anna/maths.zavozar", link.c_str()));
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(link, false)) << dbtest::take_error_text();
    ASSERT_EQ(WZErrC_ok, db.add_note("x1"));
    ASSERT_EQ(0, ::rename((dir + "/real/anna").c_str(), (dir + "/real/ben").c_str()));
    EXPECT_TRUE(iswzwarn(dbtest::value_of([&] { return db.save(false, false, false); })));
    get_wzerror()->clear_all();
    EXPECT_FALSE(dbtest::exists(dir + "/real/anna")) << "the save made the old folder again";
    EXPECT_EQ("real/anna/maths.zavozar", link_text(link));
    (void)dbtest::value_of([&] { return db.unload(); });
    get_wzerror()->clear_all();
}
