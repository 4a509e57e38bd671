/*
 * Runs single note steps on a document and on an in-memory model, so that a reopened file can be
 * compared with what the steps should have left. A caller gives the same step to run_step and to
 * StepModel::apply to keep the two in line. The model keeps whole note maps as its undo and redo
 * states, not differences. The opening check loads the file, compares the notes as text and then
 * walks undo and redo, clearing the shared error record between its stages.
 */
#include "tests/LibDatabase/stepmodel.h"

#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dbtest {

Notes notes_of(const WZDatabase& db)
{
    Notes notes;
    for (int i = 1; i < db.get_nobjects(); ++i) {
        const WZDBNote* note = dynamic_cast<const WZDBNote*>(db.get_object_by_index(i));
        // Deleted objects can still be reached by index, so their state has to be checked too.
        if (note != nullptr && note->get_obj_state() != WZDBObject::E_Deleted)
            notes[note->get_id()] = note->get_text();
    }
    return notes;
}

std::vector<std::string> note_texts(const WZDatabase& db)
{
    std::vector<std::string> texts;
    for (const auto& note : notes_of(db))
        texts.push_back(note.second);
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string show(const Notes& notes)
{
    std::string text;
    for (const auto& note : notes)
        text += std::to_string(note.first) + "=" + note.second + " ";
    return text;
}

int run_step(WZDatabase& db, const Step& step)
{
    switch (step.kind) {
    case 'a': {
        WZDBNote* note = new WZDBNote();
        note->set_text(step.text);
        return value_of([&] { return db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "Add note", -1); });
    }
    case 'e': {
        const int ret = value_of([&] { return db.edit_object(step.id, false, -1); });
        dynamic_cast<WZDBNote*>(db.get_object_by_id(step.id))->set_text(step.text);
        // A warning from edit_object is the step's result, and nothing is committed then.
        return iswzwarn(ret) ? ret : value_of([&] { return db.commit_object(step.id, "Edit note"); });
    }
    case 'd':
        return value_of([&] { return db.delete_object(step.id, "Delete note"); });
    case 'u':
        return value_of([&] { return db.undo(); });
    case 'r':
        return value_of([&] { return db.redo(); });
    case 'S': {
        WZDBNote* note = new WZDBNote();
        note->set_text(step.text);
        const int ret = value_of([&] { return db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "", -1); });
        // The save runs only when the add gave no warning; otherwise the add's value is returned.
        return iswzwarn(ret) ? ret : value_of([&] { return db.save(false, false, false); });
    }
    default:
        return value_of([&] { return db.save(false, false, false); });
    }
}

// The step must carry the id the document gives an added note, since the model files the text
// under it. Adding note 5 to an empty model makes undos [{}] and now {5}; an undo then makes redos
// [{5}] and now {}, and a redo brings 5 back.
void StepModel::apply(const Step& step)
{
    switch (step.kind) {
    case 'a':
    case 'e':
    case 'd':
        undos.push_back(now);
        // A new change ends the redo history; keeping it would make the model expect redos across
        // the change.
        redos.clear();
        if (step.kind == 'd')
            now.erase(step.id);
        else
            now[step.id] = step.text;
        break;
    case 'u':
        // With no history an undo changes nothing, and the redo states stay as they are.
        if (!undos.empty()) {
            redos.push_back(now);
            now = undos.back();
            undos.pop_back();
        }
        break;
    case 'r':
        if (!redos.empty()) {
            undos.push_back(now);
            now = redos.back();
            redos.pop_back();
        }
        break;
    case 'S':
        undos.clear();
        redos.clear();
        now[step.id] = step.text;
        break;
    // A plain save keeps both histories, so undo is still expected to reach back past it.
    default:
        break;
    }
}

StepModel StepModel::after(const Step& step) const
{
    StepModel next = *this;
    next.apply(step);
    return next;
}

void expect_opens_with_every_step(const std::string& path, const StepModel& model, bool undoOffered, bool leftoverTold)
{
    SCOPED_TRACE("opened " + path);
    get_wzerror()->clear_all();
    // Declared before db, so it is destroyed after it. A failed ASSERT below leaves only this
    // function, not the calling test.
    WZLockFile lock;
    ASSERT_EQ(WZErrC_ok, lock.lock(path, false)) << take_error_text();
    WZDatabase db("T");
    ASSERT_EQ(WZErrC_ok, value_of([&] { return db.load(path, false, "", true, db.has_partial(path), false); }))
        << take_error_text();
    EXPECT_TRUE(db.journals_told_aside().empty()) << db.journals_told_aside().front();
    if (leftoverTold) {
        EXPECT_EQ(WZDatabase::WZErrC_Intermediate, get_wzerror()->get_code()) << take_error_text();
        get_wzerror()->clear_all();
    }
    EXPECT_FALSE(get_wzerror()->is_error()) << take_error_text();
    get_wzerror()->clear_all();
    ASSERT_EQ(show(model.now), show(notes_of(db)));
    // With undoOffered set, the undo is tried even if can_undo() is false, so a lost history fails
    // here.
    if (!model.undos.empty() && (undoOffered || db.can_undo())) {
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.undo(); })) << take_error_text();
        EXPECT_EQ(show(model.undos.back()), show(notes_of(db))) << "undo";
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.redo(); })) << take_error_text();
        EXPECT_EQ(show(model.now), show(notes_of(db))) << "redo";
    }
    // The undo and redo above ended at model.now again, so this redo starts from the state the
    // model expects.
    if (!model.redos.empty() && (undoOffered || db.can_redo())) {
        ASSERT_EQ(WZErrC_ok, value_of([&] { return db.redo(); })) << take_error_text();
        EXPECT_EQ(show(model.redos.back()), show(notes_of(db))) << "redo of an undone step";
    }
    get_wzerror()->clear_all();
}

} // namespace dbtest
