// A journal belongs to the document it continues, whatever path reaches it.
// Every expectation comes from a model of the steps run (their notes, the
// states undo and redo lead back to, and the names of the steps in force).
//   WZDatabaseLineage:
//     Crash   - after a crash the open replays the journal over the
//               document it continues (also over the copy of it from before
//               the journal's steps, put back), and keeps aside and tells
//               one found beside another document put at the path; the
//               journal names the mark its start ended with, by which a
//               recovery finds that start damaged in place.
//     Moved   - the document's folder renamed after a crash (also in case
//               only): the open at the new path takes its set over and
//               replays it, undo and redo exact, while a document of the
//               same file name elsewhere keeps its own; renamed while open,
//               a save makes no folder at the old path, and the open at the
//               new one takes the changes over.
//     Waits   - a journal whose document was renamed or moved after a crash
//               waits for it: the old name opened makes no fragment of it,
//               a new document made there keeps it for the moved one, which
//               brings every step back; a set held by the program that
//               still has the document open at its old path is looked at
//               again once that program has ended (also after the second
//               program's opening computed a step, and after the folder
//               was renamed once more).
//     Away    - a copy that takes over the set of a document whose folder is
//               not there (a stick taken out) says so; journals of which it
//               cannot be told which copy each continues are kept aside and
//               told, never stranded.
//     Former  - a journal an earlier build left under the former names
//               (the file name alone) is taken over when it continues the
//               document, whether recorded as its own or as no document's,
//               and kept aside and told when it does not; one that could
//               not be moved stays out of the saves that follow, and is
//               kept aside, never replayed over them.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdblineage.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using dbtest::Notes;
using dbtest::Step;
using dbtest::StepModel;

int open_standard(WZDatabase& db, const std::string& path)
{
    return dbtest::value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); });
}

// The model of a session's steps, with the names of the steps in force in
// the order they were done (the journal's order): what an open that keeps
// the journal aside says it holds.
struct Session
{
    StepModel model;
    std::vector<std::string> inForce;
    std::vector<std::string> undone;

    void apply(const Step& step)
    {
        model.apply(step);
        if (step.kind == 'a' || step.kind == 'e' || step.kind == 'd') {
            inForce.push_back(step.kind == 'a' ? "Add note" : step.kind == 'e' ? "Edit note" : "Delete note");
            undone.clear();
        } else if (step.kind == 'u' && !inForce.empty()) {
            undone.push_back(inForce.back());
            inForce.pop_back();
        } else if (step.kind == 'r' && !undone.empty()) {
            inForce.push_back(undone.back());
            undone.pop_back();
        }
    }
    // The steps in force as the open tells them.
    std::string told() const
    {
        if (inForce.empty())
            return "no named step";
        std::string text = inForce.size() == 1 ? "the step " : "the steps ";
        for (size_t i = 0; i < inForce.size(); ++i)
            text += (i == 0 ? "\"" : ", \"") + inForce[i] + "\"";
        return text;
    }
};

// A document saved (and verified) and closed with the notes <letter>0 and
// <letter>1.
void make_closed(const std::string& path, char letter)
{
    get_wzerror()->clear_all();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(wz_dirname(path))));
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    for (int n = 0; n < 2; ++n)
        ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, {'a', db.next_id(), std::string(1, letter) + std::to_string(n)}));
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, /*validate=*/true); }));
    ASSERT_EQ(WZErrC_ok, db.unload());
}

// A session on the document at path, opened as the program opens it:
// random adds, edits, deletes, undos and redos, one save after the fourth
// step, then killed: the database is dropped with nothing closed. `steps`
// steps in all.
Session killed_session(const std::string& path, unsigned seed, char letter, int steps)
{
    Session session;
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
    session.model.now = dbtest::notes_of(db);
    std::mt19937 random(seed);
    for (int n = 0; n < steps; ++n) {
        const Notes notes = dbtest::notes_of(db);
        const int roll = static_cast<int>(random() % 100);
        Step step;
        if (n == 4) {
            step = {'s', 0, "-"};
        } else if (roll < 45 || notes.size() < 2) {
            step = {'a', db.next_id(), std::string(1, letter) + "a" + std::to_string(n)};
        } else if (roll < 65) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {'e', it->first, std::string(1, letter) + "e" + std::to_string(n)};
        } else if (roll < 75) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {'d', it->first, "-"};
        } else if (roll < 90 && db.can_undo()) {
            step = {'u', 0, "-"};
        } else if (db.can_redo()) {
            step = {'r', 0, "-"};
        } else {
            step = {'a', db.next_id(), std::string(1, letter) + "a" + std::to_string(n)};
        }
        EXPECT_FALSE(iswzwarn(dbtest::run_step(db, step))) << dbtest::take_error_text();
        session.apply(step);
    }
    EXPECT_FALSE(get_wzerror()->is_error()) << dbtest::take_error_text();
    return session; // killed
}

// The open found the model's state, and undo and redo walk its history
// exactly: every undo back to the session's start, then every redo.
void expect_history(WZDatabase& db, const StepModel& model)
{
    ASSERT_EQ(dbtest::show(model.now), dbtest::show(dbtest::notes_of(db)));
    StepModel walk = model;
    while (!walk.undos.empty()) {
        ASSERT_TRUE(db.can_undo()) << walk.undos.size() << " undos left";
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.undo(); })) << dbtest::take_error_text();
        walk.apply({'u', 0, "-"});
        ASSERT_EQ(dbtest::show(walk.now), dbtest::show(dbtest::notes_of(db))) << "undo";
    }
    EXPECT_FALSE(db.can_undo()) << "the steps before the session are the document's own";
    while (!walk.redos.empty()) {
        ASSERT_TRUE(db.can_redo()) << walk.redos.size() << " redos left";
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.redo(); })) << dbtest::take_error_text();
        walk.apply({'r', 0, "-"});
        ASSERT_EQ(dbtest::show(walk.now), dbtest::show(dbtest::notes_of(db))) << "redo";
    }
}

// The notes of the document at path, read as it is (nothing replayed).
Notes notes_in(const std::string& path)
{
    WZDatabase db("T");
    EXPECT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.read(path, true, false); })) << dbtest::take_error_text();
    return dbtest::notes_of(db);
}

// Where a warning says a journal is kept: the path after "kept as ".
std::string kept_as(const std::string& told)
{
    const std::string mark = "kept as ";
    const size_t at = told.find(mark);
    if (at == std::string::npos)
        return std::string();
    const size_t end = told.find(';', at);
    return told.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
}

// Every path a warning says a journal is kept as.
std::vector<std::string> all_kept_as(const std::string& told)
{
    std::vector<std::string> kept;
    for (size_t at = told.find("kept as "); at != std::string::npos; at = told.find("kept as ", at + 1))
        kept.push_back(kept_as(told.substr(at)));
    return kept;
}

// The user text of the pending error, cleared afterwards; empty when none.
std::string take_told()
{
    std::string text;
    while (get_wzerror()->is_error()) {
        text += get_wzerror()->get_details(WZErrAspectUser) + "\n";
        get_wzerror()->clear_last_error();
    }
    return text;
}

// Checks that the open told the journal was kept aside, with its steps,
// and that the kept file holds the journal's text.
void expect_kept_aside(const std::string& told, const std::string& journalText, const Session& session)
{
    EXPECT_NE(told.find("does not continue"), std::string::npos) << told;
    EXPECT_NE(told.find("it holds " + session.told() + "."), std::string::npos)
        << told << "\nwanted " << session.told();
    const std::string kept = kept_as(told);
    ASSERT_FALSE(kept.empty()) << told;
    EXPECT_EQ(journalText, wztest::read_file(kept)) << kept;
}

// The journal as a build that named neither its history nor its start
// wrote it.
std::string without_lineage(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("!History!", 0) != 0 && line.rfind("!Starts!", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Moves the journal, undo index and base that a session on `left` made to
// the names an earlier build gives the files of `path` (its file name
// alone), as that build would have left them: the journal without the
// lines it did not write when earlierBuild is set; the owner record naming
// `path` when recorded, else none. The journal's text as put there.
std::string to_former_names(const std::string& left, const std::string& path, bool earlierBuild, bool recorded)
{
    std::string text = wztest::read_file(WZDatabase::partial_name(left));
    if (earlierBuild)
        text = without_lineage(text);
    wztest::write_file(WZDBFileSet::former_scratch_name(path) + ".bpu", text);
    EXPECT_EQ(0, ::unlink(WZDatabase::partial_name(left).c_str()));
    for (const char* extension : {".wzdbindex", ".wzdbbase"}) {
        const std::string file = WZDatabase::get_cache_name(left, true) + extension;
        if (wz_file_exists(file))
            EXPECT_EQ(0, std::rename(file.c_str(), (WZDBFileSet::former_cache_name(path) + extension).c_str()));
    }
    const std::string owner = WZDBFileSet::former_scratch_name(path) + WZDBFileSet::C_OwnerExtension;
    if (recorded)
        wztest::write_file(owner, WZDBFileSet::canonical_path(path) + "\n");
    else
        ::unlink(owner.c_str());
    return text;
}

} // namespace

// After a crash the journal is replayed over the document it continues; a
// journal found beside another document put at the path is never replayed:
// it is kept aside under a name of its own and the user is told where it is
// and which steps it holds.
namespace {

// How a journal names the text it starts from, worked out here: the count
// of its bytes and their word hash (whose values are held fixed in the
// core's tests); and how the previous build named it: the count and the
// bytes' FNV-1a hash (64 bits).
std::string identity_model(const std::string& bytes)
{
    WZCrytpo::WordHash hash;
    hash.add(bytes.data(), bytes.size());
    char text[48];
    std::snprintf(text, sizeof text, "%zu:w%016llx", bytes.size(), hash.value());
    return text;
}

std::string earlier_identity_model(const std::string& bytes)
{
    unsigned long long hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), hash);
    return text;
}

// The journal's text as the previous build wrote it: the starts that name
// one of `texts`, and the undo base that names `base` (the base file's
// text), in that build's form, and no mark or head of a start (that build
// named none). Fails the test when nothing was named so.
std::string in_earlier_form(const std::string& journal, const std::vector<std::string>& texts, const std::string& base)
{
    std::istringstream in(journal);
    std::string out;
    bool changed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("!StartMark!", 0) == 0 || line.rfind("!StartHead!", 0) == 0)
            continue;
        for (const std::string& text : texts)
            if (line == "!Starts!" + identity_model(text)) {
                line = "!Starts!" + earlier_identity_model(text);
                changed = true;
            }
        const std::string baseTag = "!UndoBase!";
        const size_t colon = line.find(':');
        if (line.rfind(baseTag, 0) == 0 && colon != std::string::npos
            && line.substr(colon + 1) == identity_model(base)) {
            line = line.substr(0, colon + 1) + earlier_identity_model(base);
            changed = true;
        }
        out += line + "\n";
    }
    EXPECT_TRUE(changed) << journal;
    return out;
}

// The value of a journal's first header line of the tag ("Starts": the
// start it names; "StartMark": the mark that start ended with;
// "StartHead": its head); empty when it has none.
std::string header_of(const std::string& journal, const std::string& tag)
{
    std::istringstream in(wztest::read_file(journal));
    const std::string start = "!" + tag + "!";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line.substr(start.size());
    return std::string();
}

// The mark a saved text ends with, read from its last line; empty when it
// has none.
std::string mark_model(const std::string& text)
{
    const std::string line = "\n!JournalMark!";
    const size_t at = text.rfind(line);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + line.size(), text.find('\n', at + 1) - at - line.size());
}

} // namespace

// The journal names the text the program read or wrote, made from those
// bytes, not from a second read of the file at the first edit: with another
// text put at the path behind the open document, the first edit's journal
// still names the text loaded (or saved), and the mark that text ended
// with (none for a text without one), so a crash never replays its steps
// over the other text.
TEST(WZDatabaseLineage, TheJournalNamesTheTextReadOrWrittenNotTheFileAtItsFirstEdit)
{
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "a document opened" : "a document made and saved");
        const std::string path = wztest::temp_dir() + "/starts.zavozar";
        WZDatabase db("T");
        if (opened) {
            {
                WZDatabase made("T");
                ASSERT_EQ(WZErrC_ok, made.create(path, false));
                ASSERT_EQ(WZErrC_ok, made.add_note("made"));
                ASSERT_EQ(WZErrC_ok, made.save(false, false, false));
                ASSERT_EQ(WZErrC_ok, made.unload());
            }
            ASSERT_EQ(WZErrC_ok, db.load(path, false, "", true, false, false)) << dbtest::take_error_text();
        } else {
            ASSERT_EQ(WZErrC_ok, db.create(path, false)) << dbtest::take_error_text();
        }
        const std::string bytes = wztest::read_file(path);
        wztest::write_file(path, "another program's text\n!JournalMark!another:9\n");
        ASSERT_EQ(WZErrC_ok, db.add_note("edited")) << dbtest::take_error_text();
        const std::string journal = WZDatabase::partial_name(path);
        EXPECT_EQ(identity_model(bytes), header_of(journal, "Starts"));
        EXPECT_EQ(opened, !mark_model(bytes).empty());
        EXPECT_EQ(mark_model(bytes), header_of(journal, "StartMark"));
        // The head: the bytes before the second record (a text of its
        // database record alone has none).
        const size_t first = bytes.find("\n@O:\n");
        const size_t second = first == std::string::npos ? first : bytes.find("\n@O:\n", first + 1);
        EXPECT_EQ(opened, second != std::string::npos);
        EXPECT_EQ(second == std::string::npos ? std::string() : identity_model(bytes.substr(0, second + 1)),
                  header_of(journal, "StartHead"));
        ASSERT_EQ(WZErrC_ok, db.unload());
        get_wzerror()->clear_all();
    }
}

// Whether a journal goes on over the text a recovery puts back, told from
// the damaged text and what the journal's header names: the text it started
// from (its length and hash) and the mark that text ended with. A damage in
// place (every byte where it was) leaves that mark where the start ended;
// an edit that moved it, or a mark elsewhere, is another text.
TEST(WZDatabaseLineage, ARecoveryFindsTheJournalsStartDamagedInPlace)
{
    // A start as a save writes one: the records, then its mark last.
    std::string start = "WZDatabase:7685\n!Version!1\n";
    for (int i = 0; i < 40; ++i)
        start += "@O:\n{WZDBNote\n!t!n" + std::to_string(i) + "\n}\n";
    start += "!JournalMark!before:7\n";
    WZDBLineage::Journal journal;
    journal.readable = true;
    journal.histories = {"later"};
    journal.starts = {WZDBFileSet::text_identity(start)};
    journal.startMarks = {"before:7"};
    const auto written_over = [&start](const std::string& what, char with) {
        const size_t at = start.find(what);
        return std::string(start).replace(at, what.size(), what.size(), with);
    };
    const std::string zeroed = written_over("!t!n3\n}\n@O:\n{WZDBNote\n!t!n4", '\0');
    std::string edited = start;
    edited.insert(edited.find("!t!n3") + 5, " changed");
    struct Row
    {
        const char* name;
        std::string damaged;
        bool earlierBuild;
        std::string indexToken;
        std::string mark; // expected
    };
    const Row rows[] = {
        {"a block zeroed", zeroed, false, "", "later:0"},
        {"letters over a record", written_over("!t!n9\n", 'q'), false, "", "later:0"},
        {"a block zeroed, a line appended", zeroed + "a line\n", false, "", "later:0"},
        {"the start itself, a line appended", start + "a line\n", false, "", "later:0"},
        {"a block zeroed, the undo index of its own history", zeroed, false, "index", "index:0"},
        {"a block zeroed, saved in the journal's history since",
         written_over("before:7", 'x') + "!JournalMark!later:3\n", false, "", "later:3"},
        {"a record edited, the start's mark moved", edited, false, "", ""},
        {"a byte cut out", std::string(start).erase(40, 1), false, "", ""},
        {"another text with the start's mark", "WZDatabase:7685\n!JournalMark!before:7\n", false, "", ""},
        {"a block zeroed, an earlier build's journal (no mark named)", zeroed, true, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WZDBLineage::Journal read = journal;
        if (row.earlierBuild)
            read.startMarks.clear();
        EXPECT_EQ(row.mark, WZDBLineage::mark_over_restored(row.damaged, read, row.indexToken));
    }
    // The copy put back holds none of the journal's steps: every one replays.
    EXPECT_EQ("later:0", WZDBLineage::mark_before_steps("later:3"));
    EXPECT_EQ("", WZDBLineage::mark_before_steps(""));
}

// A damage in place at the text's end (its last 4 KB block zeroed or
// written over) takes the mark the journal's start ended with. A session's
// journal still names that start by what the damage left: its first lines
// and its own database record, which carries the time of its write, and
// its length. The journal goes on over the text put back; not over a later
// save's text (another write, its end damaged too), a text whose start is
// damaged as well as its end, nor one of another length (cut, or a record
// edited), which cannot be told from a text edited since.
TEST(WZDatabaseLineage, ARecoveryFindsTheJournalsStartByItsHeadWhenItsEndIsDamaged)
{
    wztest::TestClock clock;
    const std::string path = wztest::temp_dir() + "/end damaged.zavozar";
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, db.create(path, true));
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(WZErrC_ok, db.add_note("note " + std::to_string(i) + " of a text of a few blocks"));
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/true));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    clock.advance(600);
    const std::string start = wztest::read_file(path);
    ASSERT_GT(start.size(), 2u * 4096);
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
        ASSERT_EQ(WZErrC_ok, db.add_note("a step of the session")) << dbtest::take_error_text();
    } // killed
    const WZDBLineage::Journal journal = WZDBLineage::read_journal(WZDatabase::partial_name(path));
    ASSERT_EQ(1u, journal.histories.size());
    const std::string history = journal.histories.front();
    // The text a later save wrote, the step replayed into it.
    clock.advance(60);
    {
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
        ASSERT_EQ(WZErrC_ok, db.save(/*push=*/true, false, /*validate=*/false));
        ASSERT_EQ(WZErrC_ok, db.unload());
    }
    const std::string later = wztest::read_file(path);
    ASSERT_NE(std::string::npos, later.find("a step of the session"));
    const size_t lastBlock = (start.size() - 1) / 4096 * 4096;
    const auto written_over = [](std::string text, size_t from, size_t to, char with) {
        return text.replace(from, to - from, to - from, with);
    };
    struct Row
    {
        const char* name;
        std::string damaged;
        std::string mark; // expected
    };
    const Row rows[] = {
        {"its last block zeroed", written_over(start, lastBlock, start.size(), '\0'), history + ":0"},
        {"its last block written over with letters", written_over(start, lastBlock, start.size(), 'q'), history + ":0"},
        {"cut where its last record begins", start.substr(0, start.rfind("@O:\n")), ""},
        {"a record edited, its last block zeroed",
         written_over(std::string(start).insert(start.find("note 42") + 7, " edited"), lastBlock, start.size() + 7,
                      '\0'),
         ""},
        {"its first and last blocks zeroed",
         written_over(written_over(start, lastBlock, start.size(), '\0'), 0, 4096, '\0'), ""},
        {"a later save's text, its last block zeroed",
         written_over(later, (later.size() - 1) / 4096 * 4096, later.size(), '\0'), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.mark, WZDBLineage::mark_over_restored(row.damaged, journal, ""));
    }
    get_wzerror()->clear_all();
}

TEST(WZDatabaseLineage, AJournalIsReplayedOnlyOverTheDocumentItContinues)
{
    enum class Put { Nothing, Earlier, Other };
    struct Row
    {
        const char* name;
        Put put;
        // The journal named its start and undo base as the previous build
        // did: it is judged, and its base taken, as then.
        bool earlierBuild;
    };
    const Row rows[] = {
        {"nothing else happened", Put::Nothing, false},
        {"the document as it was before the session put back", Put::Earlier, false},
        {"another document copied over it", Put::Other, false},
        {"nothing else happened, the previous build's journal", Put::Nothing, true},
        {"the document before the session put back, the previous build's journal", Put::Earlier, true},
        {"another document copied over it, the previous build's journal", Put::Other, true},
    };
    unsigned seed = 11;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string path = dir + "/crash.zavozar";
        make_closed(path, 'x');
        const std::string before = wztest::read_file(path);
        const Session session = killed_session(path, ++seed, 'x', 12);
        const std::string journal = WZDatabase::partial_name(path);
        ASSERT_TRUE(wz_file_exists(journal));
        if (row.earlierBuild) {
            const std::string base = WZDatabase::get_cache_name(path, true) + ".wzdbbase";
            wztest::write_file(journal, in_earlier_form(wztest::read_file(journal), {before, wztest::read_file(path)},
                                                        wztest::read_file(base)));
        }
        const std::string journalText = wztest::read_file(journal);
        Notes other;
        if (row.put == Put::Earlier) {
            wztest::write_file(path, before);
        } else if (row.put == Put::Other) {
            const std::string elsewhere = wztest::temp_dir() + "/crash.zavozar";
            make_closed(elsewhere, 'o');
            other = notes_in(elsewhere);
            ASSERT_EQ(0, ::unlink(path.c_str()));
            wztest::write_file(path, wztest::read_file(elsewhere));
        }
        get_wzerror()->clear_all();
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
            const std::string told = take_told();
            if (row.put != Put::Other) {
                EXPECT_TRUE(told.empty()) << told;
                expect_history(db, session.model);
                continue;
            }
            EXPECT_EQ(dbtest::show(other), dbtest::show(dbtest::notes_of(db)))
                << "none of the session's steps in the other document";
            EXPECT_FALSE(db.can_undo());
            expect_kept_aside(told, journalText, session);
            EXPECT_FALSE(wz_file_exists(journal)) << "no longer beside the document";
        } // killed again
        WZDatabase again("T");
        ASSERT_EQ(WZErrC_ok, open_standard(again, path)) << dbtest::take_error_text();
        EXPECT_TRUE(take_told().empty()) << "told once";
        EXPECT_EQ(dbtest::show(other), dbtest::show(dbtest::notes_of(again)));
    }
}

// A document whose folder was renamed after a crash finds its set under the
// names of its former path: the open takes it over (journal, undo history,
// last-known-good copy) and replays it, undo and redo exact, and says whose
// steps came in (the former folder may be a stick that comes back); a
// document of the same file name in another folder keeps its own.
TEST(WZDatabaseLineage, AMovedDocumentTakesItsSetOverAndUndoIsExact)
{
    struct Row
    {
        const char* name;
        const char* from;
        const char* to;
    };
    const Row rows[] = {
        {"its folder renamed", "/anna", "/anna moved"},
        {"its folder renamed in case only", "/Anna", "/anna"},
    };
    unsigned seed = 21;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string path = dir + row.from + "/moved.zavozar";
        const std::string sibling = dir + "/ben/moved.zavozar";
        make_closed(path, 'x');
        make_closed(sibling, 'y');
        const Session session = killed_session(path, ++seed, 'x', 12);
        const Session siblingSession = killed_session(sibling, ++seed, 'y', 8);
        const std::string formerScratch = WZDatabase::get_scratch_name(path);
        ASSERT_EQ(0, std::rename((dir + row.from).c_str(), (dir + row.to).c_str()));
        const std::string moved = dir + row.to + "/moved.zavozar";
        get_wzerror()->clear_all();
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, moved)) << dbtest::take_error_text();
            const std::string told = take_told();
            EXPECT_NE(told.find("The journal of " + path + " continues " + moved), std::string::npos) << told;
            EXPECT_NE(told.find("It holds " + session.told() + "."), std::string::npos) << told;
            expect_history(db, session.model);
            const std::string scratch = WZDatabase::get_scratch_name(moved);
            EXPECT_TRUE(wz_file_exists(scratch + ".lkg")) << "the recovery copy follows the document";
            EXPECT_FALSE(wz_file_exists(formerScratch + ".lkg"));
            EXPECT_FALSE(wz_file_exists(formerScratch + WZDBFileSet::C_OwnerExtension));
        }
        WZDatabase other("T");
        ASSERT_EQ(WZErrC_ok, open_standard(other, sibling)) << dbtest::take_error_text();
        EXPECT_TRUE(take_told().empty());
        expect_history(other, siblingSession.model);
    }
}

// A moved document's set that a program still holds under its former path
// is left as it is and told; a record raised before the look stays
// pending. The refused lock raises nothing of its own, and the look used to
// drop the newest pending record in its place: another notice of the same
// open (a former journal kept aside, and where) was lost.
TEST(WZDatabaseLineage, AMovedSetHeldElsewhereKeepsEarlierNotices)
{
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/dora/held.zavozar";
    make_closed(path, 'x');
    (void)killed_session(path, 31, 'x', 6);
    ASSERT_EQ(0, std::rename((dir + "/dora").c_str(), (dir + "/dora moved").c_str()));
    const std::string moved = dir + "/dora moved/held.zavozar";
    get_wzerror()->clear_all();
    WZLockFile holder; // the program that still has it open under the former path
    ASSERT_EQ(WZErrC_ok, holder.lock(path, false)) << dbtest::take_error_text();
    (void)wzwarning(WZErrC_FileInvalid, WZ_HERE, "an earlier notice");
    EXPECT_TRUE(iswzwarn(WZDBFileSet::take_moved_set(moved)));
    ASSERT_EQ(2, get_wzerror()->get_num_pending());
    EXPECT_NE(get_wzerror()->get_details(WZErrAspectUser).find("in use by a running program"), std::string::npos)
        << get_wzerror()->get_details(WZErrAspectUser);
    get_wzerror()->clear_last_error();
    EXPECT_EQ("an earlier notice", get_wzerror()->get_details(WZErrAspectSystem));
    get_wzerror()->clear_all();
    EXPECT_EQ(WZErrC_ok, holder.unlock());
}

// A document whose folder is renamed while it is open: a save makes no
// folder at the old path (nor a document in it) and says why; the changes
// stay in the journal, also when the document is closed after that, and the
// open at the new path takes them over.
TEST(WZDatabaseLineage, ASaveMakesNoFolderTheDocumentWasMovedOutOf)
{
    struct Row
    {
        const char* name;
        bool closed; // else the program is killed
    };
    const Row rows[] = {
        {"the program killed", false},
        {"the document closed", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string path = dir + "/carla/open.zavozar";
        make_closed(path, 'x');
        Session session;
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, path));
            session.model.now = dbtest::notes_of(db);
            for (const char* text : {"x2", "x3"}) {
                const Step step{'a', db.next_id(), text};
                ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, step));
                session.apply(step);
            }
            ASSERT_EQ(0, std::rename((dir + "/carla").c_str(), (dir + "/carla moved").c_str()));
            const std::pair<int, std::string> saved = dbtest::outcome([&] { return db.save(false, false, false); });
            EXPECT_TRUE(iswzwarn(saved.first));
            EXPECT_NE(saved.second.find("is no longer there"), std::string::npos) << saved.second;
            EXPECT_FALSE(dbtest::exists(dir + "/carla")) << "the old folder is not made again";
            get_wzerror()->clear_all();
            if (row.closed)
                ASSERT_EQ(WZErrC_ok, db.unload()) << dbtest::take_error_text();
        }
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, dir + "/carla moved/open.zavozar")) << dbtest::take_error_text();
        const std::string told = take_told();
        EXPECT_NE(told.find("The journal of " + path), std::string::npos) << told;
        expect_history(reopened, session.model);
    }
}

// The journal an earlier build left under the former names: taken over and
// replayed when it continues the document, whether it is recorded as this
// document's or as no document's; a former journal recorded as no
// document's that another document of the same file name left is kept
// aside and told, the document unchanged. The journals are as the earlier
// build wrote them: naming neither their history nor their start.
TEST(WZDatabaseLineage, AFormerJournalIsTakenOverOnlyWhenItContinuesTheDocument)
{
    struct Row
    {
        const char* name;
        bool recorded;   // the former owner record names the document
        bool ownJournal; // false: the journal is another document's
    };
    const Row rows[] = {
        {"recorded as its own", true, true},
        {"recorded as no document's", false, true},
        {"another document's, recorded as no document's", false, false},
    };
    unsigned seed = 31;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string name = "former" + std::to_string(seed) + ".zavozar";
        const std::string path = dir + "/dora/" + name;
        const std::string elsewhere = dir + "/emil/" + name;
        make_closed(path, 'x');
        make_closed(elsewhere, 'o');
        const Notes saved = notes_in(path);
        const std::string left = row.ownJournal ? path : elsewhere;
        const Session session = killed_session(left, ++seed, row.ownJournal ? 'x' : 'o', 10);
        const std::string formerJournal = WZDBFileSet::former_scratch_name(path) + ".bpu";
        const std::string journalText = to_former_names(left, path, /*earlierBuild=*/true, row.recorded);
        get_wzerror()->clear_all();
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, path)) << dbtest::take_error_text();
        const std::string told = take_told();
        EXPECT_FALSE(wz_file_exists(formerJournal)) << "never left to be met again";
        if (row.ownJournal) {
            EXPECT_TRUE(told.empty()) << told;
            expect_history(db, session.model);
        } else {
            EXPECT_EQ(dbtest::show(saved), dbtest::show(dbtest::notes_of(db)));
            EXPECT_FALSE(db.can_undo());
            expect_kept_aside(told, journalText, session);
        }
    }
}

// A former journal that could not be moved to the document's names (no
// name could be made in the scratch folder) is told and left; the user's
// later steps are saved and closed; the next open, with the folder
// writable again, keeps that journal aside and tells, and never replays it
// over the saved steps. It does so whichever form the journal has.
TEST(WZDatabaseLineage, AStaleFormerJournalIsNeverReplayedOverLaterSaves)
{
    struct Row
    {
        const char* name;
        bool earlierBuild; // the journal names neither its history nor its start
    };
    const Row rows[] = {
        {"as an earlier build wrote it", true},
        {"as this build writes it", false},
    };
    unsigned seed = 41;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string name = "stale" + std::to_string(seed) + ".zavozar";
        const std::string path = dir + "/fay/" + name;
        make_closed(path, 'x');
        const Session first = killed_session(path, ++seed, 'x', 10);
        const std::string formerJournal = WZDBFileSet::former_scratch_name(path) + ".bpu";
        const std::string journalText = to_former_names(path, path, row.earlierBuild, /*recorded=*/true);
        get_wzerror()->clear_all();
        // What the document holds on the disk now, then the later steps.
        Notes expected = notes_in(path);
        {
            WZDatabase db("T");
            {
                const std::string scratchDir =
                    wz_dirname(formerJournal).substr(0, wz_dirname(formerJournal).size() - 1);
                const syscallfaults::Fault readOnly(
                    syscallfaults::Call::CreateName, EROFS,
                    [scratchDir](const std::string& at, bool) { return at == scratchDir; });
                EXPECT_FALSE(iswzerr(open_standard(db, path)));
                EXPECT_GT(readOnly.failed(), 0);
                get_wzerror()->clear_all(); // told: the journal could not be moved
                EXPECT_EQ(dbtest::show(expected), dbtest::show(dbtest::notes_of(db)));
                for (const char* text : {"y1", "y2"}) {
                    const int id = db.next_id();
                    EXPECT_FALSE(iswzerr(dbtest::run_step(db, {'a', id, text})));
                    expected[id] = text;
                }
                get_wzerror()->clear_all(); // told: the steps are kept in memory until the save
                EXPECT_FALSE(iswzerr(dbtest::value_of([&] { return db.save(false, false, false); })));
                get_wzerror()->clear_all(); // told: no backup could be made in the scratch folder
            }
            ASSERT_EQ(WZErrC_ok, db.unload()) << dbtest::take_error_text();
        }
        ASSERT_TRUE(wz_file_exists(formerJournal)) << "left as it was";
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
        const std::string told = take_told();
        EXPECT_EQ(dbtest::show(expected), dbtest::show(dbtest::notes_of(reopened)))
            << "the saved steps stay, and none of the stale journal's comes back over them";
        expect_kept_aside(told, journalText, first);
        EXPECT_FALSE(wz_file_exists(formerJournal));
    }
}

// A document renamed or moved after a crash leaves its journal under the
// names of its old path, where it waits for the document: the old name
// opened finds no document (no fragment is made of the journal alone), and
// a new document made there (the default document made again, File > New)
// keeps the journal for the moved one and says where and what it holds.
// The document, opened where it is now, brings every step back, undo and
// redo exact.
TEST(WZDatabaseLineage, AJournalWaitsForItsMovedDocumentAndMakesNoFragment)
{
    enum class Then { Opened, MadeAgain, FileNew };
    struct Row
    {
        const char* name;
        const char* to;
        Then then;
    };
    const Row rows[] = {
        {"renamed in its folder, the old name opened", "/gina/renamed.zavozar", Then::Opened},
        {"moved to another folder, the default document made again", "/hugo/waits.zavozar", Then::MadeAgain},
        {"renamed in its folder, File > New with the old name", "/gina/renamed.zavozar", Then::FileNew},
    };
    unsigned seed = 51;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string path = dir + "/gina/waits.zavozar";
        const std::string moved = dir + row.to;
        make_closed(path, 'x');
        const Session session = killed_session(path, ++seed, 'x', 12);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(wz_dirname(moved))));
        ASSERT_EQ(0, std::rename(path.c_str(), moved.c_str()));
        get_wzerror()->clear_all();
        {
            WZDatabase db("T");
            if (row.then == Then::Opened) {
                const int opened = open_standard(db, path);
                EXPECT_EQ(WZErrC_FileOpen, opened % 100000) << dbtest::take_error_text();
                EXPECT_FALSE(dbtest::exists(path)) << "no document made of the journal alone";
                get_wzerror()->clear_all();
            } else {
                // The window's flags: the default document made when it is
                // missing, and File > New.
                const bool made = row.then == Then::MadeAgain;
                ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] {
                              return db.load(path, /*create=*/true, "", /*keepPartial=*/made,
                                             /*replayPartial=*/made && db.has_partial(path), false);
                          }))
                    << dbtest::take_error_text();
                EXPECT_TRUE(dbtest::notes_of(db).empty()) << "a new document, with none of the journal's steps";
                const std::string told = take_told();
                EXPECT_NE(told.find("holds " + session.told()), std::string::npos) << told;
                const std::vector<std::string> kept = all_kept_as(told);
                ASSERT_EQ(1u, kept.size()) << told;
                EXPECT_TRUE(dbtest::exists(kept.front())) << kept.front();
                ASSERT_EQ(WZErrC_ok, db.unload()) << dbtest::take_error_text();
            }
        }
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, moved)) << dbtest::take_error_text();
        get_wzerror()->clear_all(); // a set kept for it by a new document is told as taken over
        expect_history(reopened, session.model);
    }
}

// A document whose folder is renamed while it is open, opened at its new
// place by a second program while the first still has it open: the first
// one's changes are held there and cannot be taken over, and the second is
// told. The save's advice in the first says to close it there first. Once
// the first program has ended without saving, the next open of the new
// place brings its steps back (undo and redo exact), or, where the second
// program's work came in between, keeps them aside and says where and what
// they are. What the second program's opening alone computed (a step under
// no name, as a new session's planning is) is not saved by its close, so
// the advice holds then too; and where the folder is renamed once more
// before that open, the steps are brought back or told all the same.
TEST(WZDatabaseLineage, ASetHeldElsewhereIsLookedAtAgainOnceItsProgramHasEnded)
{
    enum class Second { ClosedUnchanged, KilledWithAStep, SavedAStep, OpeningComputedAStep };
    struct Row
    {
        const char* name;
        Second second;
        bool renamedAgain; // the new place's folder renamed once more before the open
    };
    const Row rows[] = {
        {"the second program closed it unchanged", Second::ClosedUnchanged, false},
        {"the second program added a step and was killed", Second::KilledWithAStep, false},
        {"the second program added a step, saved and closed", Second::SavedAStep, false},
        {"the second program's opening computed a step and its close saved", Second::OpeningComputedAStep, false},
        {"the same, then the folder renamed once more", Second::OpeningComputedAStep, true},
        {"the second program saved a step, then the folder renamed once more", Second::SavedAStep, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string path = dir + "/ida/open.zavozar";
        const std::string moved = dir + "/ida moved/open.zavozar";
        make_closed(path, 'x');
        const Notes saved = notes_in(path);
        Session first;
        auto firstDb = std::make_unique<WZDatabase>("T");
        WZLockFile firstLock; // the first program's, as its window holds it
        ASSERT_EQ(WZErrC_ok, firstLock.lock(path, false));
        ASSERT_EQ(WZErrC_ok, open_standard(*firstDb, path)) << dbtest::take_error_text();
        first.model.now = dbtest::notes_of(*firstDb);
        for (const char* text : {"x2", "x3"}) {
            const Step step{'a', firstDb->next_id(), text};
            ASSERT_EQ(WZErrC_ok, dbtest::run_step(*firstDb, step));
            first.apply(step);
        }
        ASSERT_EQ(0, std::rename((dir + "/ida").c_str(), (dir + "/ida moved").c_str()));
        const std::pair<int, std::string> refused = dbtest::outcome([&] { return firstDb->save(false, false, false); });
        EXPECT_TRUE(iswzwarn(refused.first));
        EXPECT_NE(refused.second.find("close it here before you open it at its new place"), std::string::npos)
            << refused.second;
        get_wzerror()->clear_all();

        Session second;
        {
            WZLockFile secondLock;
            ASSERT_EQ(WZErrC_ok, secondLock.lock(moved, false));
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, moved)) << dbtest::take_error_text();
            const std::string told = take_told();
            EXPECT_NE(told.find("in use by a running program"), std::string::npos) << told;
            EXPECT_EQ(dbtest::show(saved), dbtest::show(dbtest::notes_of(db)));
            second.model.now = dbtest::notes_of(db);
            if (row.second == Second::OpeningComputedAStep) {
                // The window's opening: a change under no name, journalled
                // as the planning of a new session is.
                db.begin_opening();
                ASSERT_EQ(WZErrC_ok, db.add_note("planned"));
                ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.complete_operation(""); }));
                db.end_opening();
                EXPECT_FALSE(db.needs_save()) << "what the opening alone computed waits";
            } else if (row.second != Second::ClosedUnchanged) {
                const Step step{'a', db.next_id(), "y1"};
                ASSERT_EQ(WZErrC_ok, dbtest::run_step(db, step));
                second.apply(step);
            }
            // The window's close saves whatever needs saving (autosave on).
            if (row.second == Second::SavedAStep || row.second == Second::OpeningComputedAStep)
                if (db.needs_save())
                    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(true, true, true); }))
                        << dbtest::take_error_text();
            if (row.second != Second::KilledWithAStep)
                ASSERT_EQ(WZErrC_ok, db.unload()) << dbtest::take_error_text();
            EXPECT_EQ(WZErrC_ok, secondLock.unlock());
        }                // killed, where it was not closed
        firstDb.reset(); // the first program ends without a clean close
        EXPECT_EQ(WZErrC_ok, firstLock.unlock());
        const std::string firstJournal = WZDatabase::partial_name(path);
        ASSERT_TRUE(wz_file_exists(firstJournal));
        const std::string firstText = wztest::read_file(firstJournal);

        std::string opened = moved;
        if (row.renamedAgain) {
            ASSERT_EQ(0, std::rename((dir + "/ida moved").c_str(), (dir + "/ida moved again").c_str()));
            opened = dir + "/ida moved again/open.zavozar";
        }
        WZDatabase reopened("T");
        ASSERT_EQ(WZErrC_ok, open_standard(reopened, opened)) << dbtest::take_error_text();
        const std::string told = take_told();
        if (row.second == Second::ClosedUnchanged || row.second == Second::OpeningComputedAStep) {
            EXPECT_NE(told.find(path), std::string::npos) << "which document's steps went where: " << told;
            expect_history(reopened, first.model);
        } else {
            if (row.second == Second::KilledWithAStep)
                expect_history(reopened, second.model);
            else
                EXPECT_EQ(dbtest::show(second.model.now), dbtest::show(dbtest::notes_of(reopened)));
            expect_kept_aside(told, firstText, first);
        }
        EXPECT_FALSE(wz_file_exists(firstJournal)) << "never left to be met again";
        get_wzerror()->clear_all();
    }
}

// A document on a stick taken out after a crash (its folder is not there)
// leaves its set under the names of its path; a copy of it, opened first,
// continues its journal too. The copy takes the steps over only with the
// user told whose steps went where.
TEST(WZDatabaseLineage, ACopyTakingOverTheSetOfADocumentAwayIsTold)
{
    const std::string dir = wztest::temp_dir();
    const std::string path = dir + "/stick/away.zavozar";
    const std::string copy = dir + "/home/away.zavozar";
    make_closed(path, 'x');
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/home")));
    wztest::write_file(copy, wztest::read_file(path));
    const Session session = killed_session(path, 61, 'x', 12);
    ASSERT_EQ(0, std::rename((dir + "/stick").c_str(), (dir + "/stick taken out").c_str()));
    get_wzerror()->clear_all();
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, open_standard(db, copy)) << dbtest::take_error_text();
    const std::string told = take_told();
    EXPECT_NE(told.find(path), std::string::npos) << told;
    EXPECT_NE(told.find(copy), std::string::npos) << told;
    EXPECT_NE(told.find(session.told()), std::string::npos) << told;
    expect_history(db, session.model);
}

// Two documents of one file name, each with a journal, both moved after a
// crash. Where each journal continues only its own document, each document
// takes its own. Where both are copies of one text, each journal continues
// either copy and which is whose cannot be told: neither is replayed into
// the other's document nor left where no later open looks, both are kept
// aside and told, each with its steps.
TEST(WZDatabaseLineage, JournalsThatContinueEitherOfTwoMovedCopiesAreKeptAsideAndTold)
{
    struct Row
    {
        const char* name;
        bool copies;
    };
    const Row rows[] = {
        {"two documents of one name", false},
        {"two copies of one text", true},
    };
    unsigned seed = 71;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = wztest::temp_dir();
        const std::string one = dir + "/jon/copy.zavozar";
        const std::string two = dir + "/kim/copy.zavozar";
        make_closed(one, 'x');
        if (row.copies) {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "/kim")));
            wztest::write_file(two, wztest::read_file(one));
        } else {
            make_closed(two, 'y');
        }
        const Notes savedOne = notes_in(one);
        const Notes savedTwo = notes_in(two);
        // No save in the sessions: each document keeps the text both
        // journals started from.
        const Session sessionOne = killed_session(one, ++seed, 'x', 4);
        const Session sessionTwo = killed_session(two, ++seed, 'y', 4);
        const std::string textOne = wztest::read_file(WZDatabase::partial_name(one));
        const std::string textTwo = wztest::read_file(WZDatabase::partial_name(two));
        ASSERT_EQ(0, std::rename((dir + "/jon").c_str(), (dir + "/jon moved").c_str()));
        ASSERT_EQ(0, std::rename((dir + "/kim").c_str(), (dir + "/kim moved").c_str()));
        const std::string movedOne = dir + "/jon moved/copy.zavozar";
        const std::string movedTwo = dir + "/kim moved/copy.zavozar";
        get_wzerror()->clear_all();
        {
            WZDatabase db("T");
            ASSERT_EQ(WZErrC_ok, open_standard(db, movedOne)) << dbtest::take_error_text();
            const std::string told = take_told();
            if (!row.copies) {
                expect_history(db, sessionOne.model);
            } else {
                EXPECT_EQ(dbtest::show(savedOne), dbtest::show(dbtest::notes_of(db)));
                EXPECT_FALSE(db.can_undo());
                EXPECT_NE(told.find(sessionOne.told()), std::string::npos) << told;
                EXPECT_NE(told.find(sessionTwo.told()), std::string::npos) << told;
                std::vector<std::string> texts;
                for (const std::string& kept : all_kept_as(told))
                    texts.push_back(wztest::read_file(kept));
                std::sort(texts.begin(), texts.end());
                std::vector<std::string> wanted{textOne, textTwo};
                std::sort(wanted.begin(), wanted.end());
                EXPECT_EQ(wanted, texts) << told;
            }
            ASSERT_EQ(WZErrC_ok, db.unload()) << dbtest::take_error_text();
        }
        WZDatabase db("T");
        ASSERT_EQ(WZErrC_ok, open_standard(db, movedTwo)) << dbtest::take_error_text();
        get_wzerror()->clear_all();
        if (row.copies)
            EXPECT_EQ(dbtest::show(savedTwo), dbtest::show(dbtest::notes_of(db)));
        else
            expect_history(db, sessionTwo.model);
    }
}
