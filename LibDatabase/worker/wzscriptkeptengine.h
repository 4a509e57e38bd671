#pragma once

#include <QtCore/QString>
#include <QtScript/QScriptString>
#include <QtScript/QScriptValue>

#include <memory>
#include <vector>

class QScriptEngine;

// An engine the script worker keeps from one evaluation to the next, so
// that building it and putting its host functions and stand-ins on it (a
// millisecond and more, several times an evaluation's own work) is paid
// once, while each evaluation still sees the engine as it was built.
//
// The worker keeps it for one document's code only, and builds another for
// another document's code (wzscriptworkerserve.cpp): what keeps one
// document's code from another's is that, not the comparison nor the
// reading below, which only keep a document's later evaluations from what
// its earlier ones left.
//
// 1. Each evaluation gets a global object of its own, made as the engine
//    made its own: the same properties (the built-ins, the host functions)
//    with the same flags, and the same prototype. Its variables, functions
//    and assignments to undeclared names land there and are gone with it.
// 2. What evaluations share (the built-ins, reached from the global object
//    through property values and prototypes) is taken down when the engine
//    is built: every object's own properties, their flags and values, and
//    its prototype, and the inner value of Date.prototype. After each
//    evaluation the last match of the regular expressions is put back and
//    everything shared is compared with that record; anything changed,
//    added or removed (a script that set String.prototype.x, made a
//    built-in read-only, or reached the shared global object through
//    __proto__) ends the engine's keeping: the worker builds a new one.
//    An accessor property is never read (its getter would run script code
//    outside any evaluation): one found among the shared objects counts
//    as a change.
// 3. The comparison stops at the first difference, so it walks at most the
//    record's rows whatever a script attached to the built-ins.
// 4. The comparison costs several times an ordinary evaluation, so it is
//    left out after an evaluation whose code a reading of its characters
//    alone shows cannot change anything shared (leaves_shared_alone): no
//    assignment but to a plain name, no call but of the host functions and
//    a short list of built-ins that change nothing, no text hidden from the
//    reading (see there). What an evaluation changes is then its own
//    global object's only, which goes with it. The last match is put back
//    after every evaluation all the same.
class WZScriptKeptEngine
{
public:
    // Takes an engine just built and equipped, and records what its
    // evaluations share.
    explicit WZScriptKeptEngine(std::unique_ptr<QScriptEngine> engine);
    ~WZScriptKeptEngine();
    WZScriptKeptEngine(const WZScriptKeptEngine&) = delete;
    WZScriptKeptEngine& operator=(const WZScriptKeptEngine&) = delete;

    // The engine, with a fresh global object for one evaluation of `code`
    // (of code not told: its end compares everything shared).
    QScriptEngine& begin(const QString& code);
    QScriptEngine& begin();
    // Another text the evaluation begun evaluates (an expression's value
    // made into text).
    void evaluates(const QString& code);
    // Ends the evaluation begun: puts the engine's own global object back
    // and clears its exception. True when everything shared is as it was
    // built, so that the engine may serve the next evaluation: compared
    // with the record unless every text evaluated leaves it alone.
    [[nodiscard]] bool end();

    // Whether evaluating the code changes nothing evaluations share, as its
    // characters alone show; false whenever that is not certain. The code
    // may
    // - assign plain names only (`x = 1`, `x += 1`: its own global object's
    //   or a function's variables, never a property);
    // - call by name only the host functions and String, Number, Boolean,
    //   parseInt, parseFloat, isNaN, isFinite, Date and Error, and
    //   construct only Date, Error, String, Number and Boolean: each makes
    //   a value and calls no code but an argument's own conversion;
    // - call after a dot only methods of names whose every built-in makes a
    //   value, changes nothing and calls no code it is given: Math's, the
    //   numbers' and texts' conversions, searches and cuts, a date's
    //   getters;
    // and those names are never bound, assigned nor made keys (an object of
    // the script's with such a method could be eval). No "++", "--",
    // delete, with, in, __proto__, throw (the engine writes the place of
    // the throw onto what is thrown), regular-expression literal, comment
    // or backslash, nor anything outside the printable ASCII characters but
    // inside a text: what the reading cannot read as the engine does is
    // refused. Code in a text given to eval or Function, the only code
    // beside the text's own, needs a call of neither; the text's own
    // functions, which conversions call without a call in sight, are read
    // with it. The code is read as the engine reads it (as_engine_reads).
    static bool leaves_shared_alone(const QString& code);
    // The code as the engine reads it: without the characters it leaves
    // out before reading, wherever they stand.
    static QString as_engine_reads(const QString& code);

private:
    // One row of what evaluations share: a property of an object (name
    // valid), or the object's prototype (name invalid).
    struct Row
    {
        QScriptString name;
        uint flags = 0;
        QScriptValue value;
    };
    using RowCheck = bool (WZScriptKeptEngine::*)(const Row& row);

    // Walks the objects reached from the global object, handing each row
    // to `check` until it returns false; the rows' count when all passed,
    // -1 otherwise.
    long long walk(RowCheck check);
    bool record_row(const Row& row);
    bool compare_row(const Row& row);
    void clear_last_match();

    std::unique_ptr<QScriptEngine> m_engine;
    QScriptValue m_global;
    // The global object's own properties, given to each evaluation's.
    std::vector<Row> m_globals;
    std::vector<Row> m_rows;
    std::size_t m_compared = 0;
    // Whether the evaluation under way may have changed what is shared.
    bool m_mayChange = true;
    // Captured when built, out of the scripts' reach: RegExp.prototype.exec
    // and a pattern that matches the empty text, to put back the last
    // match; Date.prototype and its getTime, to read its inner value.
    QScriptValue m_exec;
    QScriptValue m_emptyPattern;
    QScriptValue m_datePrototype;
    QScriptValue m_getTime;
};
