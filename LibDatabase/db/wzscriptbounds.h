#pragma once

class QScriptEngine;

// What one call into the script engine may cost, beside the time limit of
// WZScriptWatch: the engine's own code has no bounds of its own. Built-ins
// that walk an array's length refuse arrays longer than
// WZScriptWatch::C_MaxArrayLength elements; join, the text of an array and
// JSON text stop at WZScriptWatch::C_MaxTextLength characters; each with a
// RangeError naming its bound.
class WZScriptBounds
{
public:
    // Puts the bounded stand-ins on a fresh engine's built-ins.
    static void install(QScriptEngine& engine);
};
