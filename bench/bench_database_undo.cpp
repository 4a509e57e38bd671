// Undo and redo on a 10 000-object document with 100 and 1 000 journalled
// operations, and on a 100 000-object one with 100 (the same steps after a
// shorter set-up, for a profiler) and 1 000, and the time to complete one
// operation (the undo-index and journal appends, both flushed
// to the disk before the operation counts as completed), to show how they
// grow with the journal and with the document. Within a session the last
// steps are applied from the images kept in memory (undo_ms, redo_ms); after
// a restart memory holds none, and the same steps are rebuilt from the undo
// base and the journal (rebuild_undo_ms, rebuild_redo_ms), which is what
// every undo cost before the images were kept. A step that adds an object
// (undo_add_ms, redo_add_ms) takes it out of the containers and puts it
// back, which an edit does not.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"

#include "bench/benchheadless.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Undoes and redoes the newest step `rounds` times; the mean of each.
void undo_redo_rounds(WZDatabase& db, int rounds, double& undoMs, double& redoMs)
{
    undoMs = 0;
    redoMs = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        db.undo();
        undoMs += ms_since(start);
        start = Clock::now();
        db.redo();
        redoMs += ms_since(start);
    }
    undoMs /= rounds;
    redoMs /= rounds;
}

// Undoes the newest `steps` steps one after another, then redoes them all;
// the slowest single undo and redo.
void undo_redo_back(WZDatabase& db, int steps, double& slowestUndoMs, double& slowestRedoMs)
{
    slowestUndoMs = 0;
    slowestRedoMs = 0;
    for (int s = 0; s < steps; ++s) {
        const auto start = Clock::now();
        db.undo();
        slowestUndoMs = std::max(slowestUndoMs, ms_since(start));
    }
    for (int s = 0; s < steps; ++s) {
        const auto start = Clock::now();
        db.redo();
        slowestRedoMs = std::max(slowestRedoMs, ms_since(start));
    }
}

void BM_UndoRedo(benchmark::State& state)
{
    const int operations = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/doc.zavozar";
        WZDatabase db("T");
        db.create(path, false);
        for (int i = 0; i < objects; ++i) {
            WZDBNote* note = new WZDBNote();
            note->set_text("note " + std::to_string(i) + " with a line of text to store");
            db.add_object(note, &db, WZDatabase::C_NoteTag, "", -1, "", -1);
        }
        db.save(true, false, false);
        // Reopened, as a document is at the start of a session: the undo
        // base is the document itself and the journal starts empty.
        db.unload();
        db.load(path, false, "", true, false, false);

        // Each operation edits one note, as an editor's commit does.
        double completeMs = 0;
        for (int op = 0; op < operations; ++op) {
            const int id = 1 + (op * 7919) % objects;
            db.edit_object(id, false, -1);
            static_cast<WZDBNote*>(db.get_object_by_id(id))->set_text("edited " + std::to_string(op));
            const auto start = Clock::now();
            db.commit_object(id, "Edit note");
            completeMs += ms_since(start);
        }

        const int rounds = 5;
        double undoMs = 0;
        double redoMs = 0;
        undo_redo_rounds(db, rounds, undoMs, redoMs);
        double undoAddMs = 0;
        double redoAddMs = 0;
        WZDBNote* added = new WZDBNote();
        added->set_text("added in the session");
        db.add_object(added, &db, WZDatabase::C_NoteTag, "", -1, "Add note", -1);
        undo_redo_rounds(db, rounds, undoAddMs, redoAddMs);
        // Every one of the last 100 steps (the add and 99 edits), each undone
        // and redone in turn.
        const int back = std::min(100, operations + 1);
        double slowestUndoMs = 0;
        double slowestRedoMs = 0;
        undo_redo_back(db, back, slowestUndoMs, slowestRedoMs);
        const int restarts = 3;
        double rebuildUndoMs = 0;
        double rebuildRedoMs = 0;
        for (int r = 0; r < restarts; ++r) {
            // Opened beside the session, as after a kill: the journal stays.
            WZDatabase again("T");
            again.load(path, false, "", true, true, false);
            double undoOnce = 0;
            double redoOnce = 0;
            undo_redo_rounds(again, 1, undoOnce, redoOnce);
            rebuildUndoMs += undoOnce;
            rebuildRedoMs += redoOnce;
        }
        state.counters["complete_op_ms"] = completeMs / operations;
        state.counters["undo_ms"] = undoMs;
        state.counters["redo_ms"] = redoMs;
        state.counters["undo_add_ms"] = undoAddMs;
        state.counters["redo_add_ms"] = redoAddMs;
        state.counters["rebuild_undo_ms"] = rebuildUndoMs / restarts;
        state.counters["rebuild_redo_ms"] = rebuildRedoMs / restarts;
        state.counters["undo_x_rebuild"] = undoMs / (rebuildUndoMs / restarts);
        state.counters["slowest_undo_of_last_100_ms"] = slowestUndoMs;
        state.counters["slowest_redo_of_last_100_ms"] = slowestRedoMs;
        std::printf("%d objects, %d operations: undo %.2f ms, redo %.2f ms (an added object %.2f / %.2f ms); the "
                    "last %d steps one by one: slowest undo %.2f ms, slowest redo %.2f ms (target < 10 ms); after "
                    "a restart, rebuilt from the base and the journal: undo %.1f ms, redo %.1f ms\n",
                    objects, operations, undoMs, redoMs, undoAddMs, redoAddMs, back, slowestUndoMs, slowestRedoMs,
                    rebuildUndoMs / restarts, rebuildRedoMs / restarts);
        std::fflush(stdout);
        db.unload();
    }
}

} // namespace

BENCHMARK(BM_UndoRedo)
    ->Args({100, 10000})
    ->Args({1000, 10000})
    ->Args({100, 100000})
    ->Args({1000, 100000})
    ->ArgNames({"ops", "objects"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Nothing is told on the terminal: each round's document is a new file of
// the same name, whose scratch files the next round's claims: a notice, not
// a figure.
int main(int argc, char** argv)
{
    return benchheadless::run(argc, argv);
}
