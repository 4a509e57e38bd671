#pragma once

#include <QtCore/QString>
#include <QtScript/QScriptValue>

#include <string>

class QScriptEngine;

// What one call into the script engine may cost, beside the time limit of
// WZScriptWatch: the engine's own code has no bounds of its own.
//
// 1. Built-ins that walk an array's length refuse arrays longer than
//    WZScriptWatch::C_MaxArrayLength elements; every built-in that builds a
//    text from script values (an array's text and join, JSON text with or
//    without indentation, replace, concat) stops at
//    WZScriptWatch::C_MaxTextLength characters, split at C_MaxArrayLength
//    parts; each with a RangeError naming its bound.
// 2. An array's text takes arrays nested at most C_MaxArrayDepth deep: each
//    level is one more native call on the stack, and the stack is not
//    bounded by the engine.
// 3. Every regular expression is checked with WZRegExp::refusal before the
//    engine compiles it (the engine's compiler recurses once per group, and
//    overflows the stack): the patterns given to RegExp, to its compile,
//    and to match and search, with a SyntaxError; and the literals of a
//    script text, which the engine compiles as it reads the text (evaluate).
class WZScriptBounds
{
public:
    static const int C_MaxArrayDepth = 200;

    // Puts the bounded stand-ins on a fresh engine's built-ins.
    static void install(QScriptEngine& engine);

    // Why the script text is not given to the engine: a sentence naming the
    // regular-expression literal's bound and line; empty when it may go.
    static std::string refusal(const QString& text, int& line);

    // Evaluates the text as QScriptEngine::evaluate does, unless refusal
    // refuses it: then the evaluation ends at once with an uncaught
    // SyntaxError at the literal's line, as a syntax error of the engine
    // would.
    static QScriptValue evaluate(QScriptEngine& engine, const QString& text, int firstLine);
};
