/*
 * Supplies what the journal and undo tests share: a storable class with children, a document on
 * disk, and short functions that add, edit and read notes. The edit helpers go through the
 * database's own operations, while the readers turn its state or an index file into plain values
 * that a test can compare.
 */
#include "tests/LibDatabase/dbjournalutil.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibObject/object/wzobjectcreate.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dbtest {

namespace {
// Registered during static initialisation, before a test body runs.
WZObjectPreReg s_box("TestBox", &Box::create_wzobject);
}

Box::Box()
{
    add_container(kids);
    register_wzobject();
}

// kids starts from its own initialiser and is not copied from other here; each box must add its
// own container.
Box::Box(const Box& other)
    : WZDBObject(other)
{
    add_container(kids);
    register_wzobject();
}

// A box has no fields of its own to store, so the base does the work under its own prefix and the
// one passed in is ignored.
int Box::serialise(std::istream* in, std::ostream* out, const std::string&, int flags)
{
    return WZDBObject::serialise(in, out, "WZDBObject", flags);
}

void Box::register_wzobject()
{
    register_objectname("TestBox", &Box::create_wzobject);
}

int Box::create_wzobject(WZObject*& out, const WZObject* source)
{
    return wzobject_create<Box>(out, source, "TestBox");
}

Doc::Doc(const std::string& appType)
    : path(wztest::temp_dir() + "/doc.zavozar")
    , db(appType)
{
    // A failure is reported here but does not stop the constructor.
    EXPECT_EQ(WZErrC_ok, db.create(path, false));
}

int add_note(WZDatabase& db, const std::string& text, const std::string& operation)
{
    WZDBNote* note = new WZDBNote();
    note->set_text(text);
    if (iswzwarn(db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, operation, -1)))
        return -1;
    return note->get_id();
}

std::map<int, std::string> living_notes(const WZDatabase& db)
{
    std::map<int, std::string> notes;
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(i));
        if (note != nullptr && note->get_obj_state() != WZDBObject::E_Deleted)
            notes[note->get_id()] = note->get_text();
    }
    return notes;
}

void edit_note(WZDatabase& db, int id, const std::string& text, const std::string& operation)
{
    // The edit has to be opened before the text changes and committed after it. For an id that is
    // not a note, the text step is skipped but the commit still runs.
    db.edit_object(id, false, -1);
    if (WZDBNote* note = dynamic_cast<WZDBNote*>(db.get_object_by_id(id)))
        note->set_text(text);
    db.commit_object(id, operation);
}

std::string note_text(const WZDatabase& db, int id)
{
    const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_id(id));
    if (note == nullptr)
        return "<none>";
    if (note->get_obj_state() == WZDBObject::E_Deleted)
        return "<deleted>";
    return note->get_text();
}

std::string objects_text(const WZDatabase& db)
{
    std::string all;
    // Index 0 holds the database object, which is left out.
    for (int i = 1; i < db.get_nobjects(); ++i) {
        std::string text;
        EXPECT_EQ(WZErrC_ok, db.get_object_by_index(i)->object_to_string(text, 0));
        all += text;
    }
    return all;
}

// A status belongs to the last id read before it: "!id!7" followed by "!st!2" gives (7, 2).
// std::stoi throws when no number follows a tag.
std::vector<std::pair<int, int>> index_entries(const std::string& path)
{
    std::vector<std::pair<int, int>> result;
    std::istringstream in(wztest::read_file(path));
    std::string line;
    int id = 0;
    while (std::getline(in, line)) {
        if (line.rfind("!id!", 0) == 0)
            id = std::stoi(line.substr(4));
        else if (line.rfind("!st!", 0) == 0)
            result.emplace_back(id, std::stoi(line.substr(4)));
        else if (line.rfind("!lastSave!", 0) == 0)
            result.emplace_back(-1, std::stoi(line.substr(10)));
    }
    return result;
}

} // namespace dbtest
