// The random note steps of the kill and power-cut tests (add, edit, delete,
// undo, redo, save), run on a document, and the model of what the completed
// ones give: the notes now and the states undo and redo lead back to.
#pragma once

#include <map>
#include <string>
#include <vector>

class WZDatabase;

namespace dbtest {

// The living notes of a document: id and text.
using Notes = std::map<int, std::string>;

Notes notes_of(const WZDatabase& db);
// The texts of the living notes, sorted: a document's contents where the
// ids do not matter.
std::vector<std::string> note_texts(const WZDatabase& db);
// "id=text " for each note, for a failure message.
std::string show(const Notes& notes);

// One step as a run announces it before it starts: 'a' add, 'e' edit, 'd'
// delete, 'u' undo, 'r' redo, 's' save, 'S' an add under no operation name
// and a save (the save journals the add itself; no undo reaches past it).
// A run may add kinds of its own, which change no notes.
struct Step
{
    char kind = 0;
    int id = 0;
    std::string text;
};

// Runs an add, edit, delete, undo or redo on the document, an unnamed add
// and a save, any other kind as a save; the value it ends in (a thrown
// record's value).
int run_step(WZDatabase& db, const Step& step);

// What the completed steps give.
struct StepModel
{
    Notes now;
    std::vector<Notes> undos;
    std::vector<Notes> redos;

    // Applies the step in place: copying the whole history for every step
    // made a long run quadratic.
    void apply(const Step& step);
    StepModel after(const Step& step) const;
};

// Opens the document at the path as a program does after a kill (its lock
// taken first, the journal replayed) and checks it against the model:
// every step is there, no journal is told as kept aside (nor anything
// else), and undo and redo lead to the model's states. With undoOffered
// unset, a document that offers no undo passes (its history did not reach
// it); one that offers it must be exact. With leftoverTold, the open tells
// of a previous text a save could not remove (and sets it aside), as it
// must. The document is then left as a killed program leaves it.
void expect_opens_with_every_step(const std::string& path, const StepModel& model, bool undoOffered = true,
                                  bool leftoverTold = false);

} // namespace dbtest
