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

} // namespace dbtest
