// What the document's file set does when a step fails or was cut short.
//   Journal:  an operation whose journal cannot be written stays done, the
//             user is told it is kept until the next save, and that save
//             keeps it.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>

#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::map<int, std::string> notes_of(const WZDatabase& db)
{
    std::map<int, std::string> notes;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(i));
        if (note != nullptr && note->get_obj_state() != WZDBObject::E_Deleted)
            notes[note->get_id()] = note->get_text();
    }
    return notes;
}

int add_note(WZDatabase& db, const std::string& text)
{
    WZDBNote* note = new WZDBNote();
    note->set_text(text);
    return dbtest::value_of([&] { return db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "Add note", -1); });
}

int open_standard(WZDatabase& db, const std::string& path)
{
    return dbtest::value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); });
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
        names.insert(name.toStdString());
    return names;
}

} // namespace

TEST(WZDatabaseReliability, AnOperationWhoseJournalCannotBeWrittenIsKeptAndSavedAndTheUserIsToldSo)
{
    const std::string path = wztest::temp_dir() + "/unjournalled.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, add_note(db, "journalled"));
    // The journal's name is taken by a folder: no append can open it (as
    // with a scratch folder that cannot be written, for root too).
    ASSERT_EQ(WZErrC_ok, db.remove_partial(""));
    ASSERT_EQ(0, ::mkdir(db.get_partial_file().c_str(), 0700));

    const int added = add_note(db, "kept");
    EXPECT_EQ(WZErrSeverityWarnUser, WZErrDetails::compute_severity(added))
        << "the operation is done; the user is told, it is no failure of the operation";
    ASSERT_TRUE(get_wzerror()->is_error());
    const std::string told = get_wzerror()->error_details()->get_details(WZErrAspectUser);
    EXPECT_NE(told.find("kept in memory only until " + path + " is saved"), std::string::npos) << told;
    get_wzerror()->clear_all();
    EXPECT_EQ((std::map<int, std::string>{{1, "journalled"}, {2, "kept"}}), notes_of(db));
    EXPECT_TRUE(db.needs_save());

    // The next save keeps it, and so does the next open.
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return db.save(false, false, false); })) << dbtest::take_error_text();
    get_wzerror()->clear_all();
    ASSERT_EQ(0, ::rmdir(db.get_partial_file().c_str()));
    ASSERT_EQ(WZErrC_ok, db.unload());
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
    EXPECT_EQ((std::map<int, std::string>{{1, "journalled"}, {2, "kept"}}), notes_of(reopened));
}

TEST(WZDatabaseReliability, AJournalThatCanBeWrittenAgainCarriesWhatAFailedWriteLeftOut)
{
    const std::string path = wztest::temp_dir() + "/again.zavozar";
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, db.create(path, false));
    ASSERT_EQ(WZErrC_ok, db.remove_partial(""));
    const std::string journal = db.get_partial_file();
    ASSERT_EQ(0, ::mkdir(journal.c_str(), 0700));
    EXPECT_TRUE(iswzwarn(add_note(db, "first")));
    get_wzerror()->clear_all();
    ASSERT_EQ(0, ::rmdir(journal.c_str()));
    ASSERT_EQ(WZErrC_ok, add_note(db, "second"));
    // Killed now: the journal alone brings both back.
    WZDatabase reopened("T");
    ASSERT_EQ(WZErrC_ok, open_standard(reopened, path)) << dbtest::take_error_text();
    EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "second"}}), notes_of(reopened));
}
