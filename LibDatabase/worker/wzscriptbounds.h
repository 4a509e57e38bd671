#pragma once

#include <QtCore/QString>
#include <QtScript/QScriptValue>

#include <string>

class QScriptContext;
class QScriptEngine;

// What one call into the script engine may cost, beside the time limit of
// the run (WZScriptWatch, which installs these bounds on every engine it
// watches): the engine's own code has no bounds of its own.
//
// 1. Built-ins that walk an array's length refuse arrays longer than
//    C_MaxArrayLength elements; every built-in that builds a text from
//    script values (an array's text and join, JSON text with or without
//    indentation, replace, concat) stops at C_MaxTextLength characters,
//    split at C_MaxArrayLength parts; each with a RangeError naming its
//    bound. The stand-ins that loop (join, replace, a global match) ask the
//    run's time check on every turn and end at once when it says the time
//    is up.
// 2. An array's text takes arrays nested at most C_MaxArrayDepth deep: each
//    level is one more native call on the stack, and the stack is not
//    bounded by the engine.
// 3. Every regular expression is checked with WZRegExp::check_bounds before the
//    engine compiles it (the engine's compiler recurses once per group, and
//    overflows the stack): the patterns given to RegExp, to its compile,
//    and to match and search, with a SyntaxError; and the literals of a
//    script text, which the engine compiles as it reads the text (evaluate).
// 4. Code reaches the compiler through evaluate, eval and Function (also
//    as any function's constructor) only, each refusing a text longer than
//    C_MaxCodeLength characters, whose deepest nesting the stack of an
//    evaluation's thread holds (WZScriptThread); the literal check above
//    runs on each.
// 5. A text is read from a value only once its length is known to be
//    within its bound (text_of, fits): a text built by += is kept in
//    pieces, and reading 30 doublings of it took 2 GB. This holds for the
//    `this` of every string method, the texts escape and encodeURI make,
//    and the matches of match with a global expression.
class WZScriptBounds
{
public:
    // The sizes one built-in call may walk or build.
    static const unsigned C_MaxArrayLength = 1000000;
    static const int C_MaxTextLength = 16 * 1024 * 1024;
    static const int C_MaxArrayDepth = 200;
    static const int C_MaxCodeLength = 256 * 1024;

    // The run's time check: true when the time of the evaluation under way
    // is up, having aborted its engine. Without one a stand-in runs until
    // its size bound.
    using TimeUp = bool (*)();

    // Puts the bounded stand-ins on an engine's built-ins, once an engine
    // (an engine kept between evaluations has them from its first); timeUp
    // is the time check they ask while they loop (one for the process:
    // every engine is watched by the same watch).
    static void install(QScriptEngine& engine, TimeUp timeUp);

    // Why the script text is not given to the engine: a sentence naming the
    // regular-expression literal's bound and line; empty when it may go.
    static std::string check_literals(const QString& text, int& line);

    // Evaluates the text as QScriptEngine::evaluate does, unless check_literals
    // refuses it: then the evaluation ends at once with an uncaught
    // SyntaxError at the literal's line, as a syntax error of the engine
    // would.
    static QScriptValue evaluate(QScriptEngine& engine, const QString& text, int firstLine);

    // Whether the value, when it is a text, has at most `max` characters;
    // its characters are not read.
    static bool fits(QScriptEngine& engine, const QScriptValue& value, int max);

    // The text of the value (an object's through its own code, inside the
    // engine) when it has at most `max` characters; otherwise false, with a
    // RangeError naming `what` and the bound thrown in the engine.
    static bool text_of(QScriptContext* context, const QScriptValue& value, int max, const QString& what,
                        QString& text);
};
