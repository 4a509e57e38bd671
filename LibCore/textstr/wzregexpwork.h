#pragma once

class QString;

// The work a pattern costs Qt's regular-expression compiler and matcher,
// worked out from the pattern alone, before either runs.
//
// How the compiler builds its automaton, as far as its work goes: every
// atom (a character, ".", a class, a back-reference) is a state; a piece of
// the pattern is a box with the states a text enters it by, the states it
// leaves it by, and whether it may be passed over ("a?", "a*", "^", an
// empty alternative, a back-reference, which is passed over when its group
// took nothing). Two boxes in a row join every leaving state of the
// first to every entering state of the second, one move each, and a box
// that may be passed over adds its neighbour's entering or leaving states
// to its own; "*" and "+" join a box's leaving states to its entering
// states; "a|b" unites the two boxes' states; a counted repetition reads
// its atom again for every copy. Each state keeps its moves in a sorted
// list, into which every join merges its new ones: a merge costs the
// list's length, unless one move is added behind the rest; so do the
// unions of the boxes' lists of states. So k ".*" in a row join
// k (k + 1) / 2 moves: 4 999 of them took the compiler 30 s and 730 MB. The
// anchors ("^", "$", "\b", "\B", lookaheads) a box holds when it is passed
// over are a tree of alternatives, and one such box after another
// multiplies them: twenty "(?:\b|^|$|\B)" took 3 10^9 instructions, and
// each one more about twice as many.
//
// The matcher carries the set of live states from one character of a text
// to the next, trying every move out of each: a character costs up to the
// moves of the automaton (every state but the end has one), a move into a
// class a sixteenth more for every character of the class. Back-references,
// and lookaheads that hold a loop, read on through the rest of the text
// from each character.
//
// The model follows the compiler's construction with lists of state
// numbers and counts (of the anchors' alternatives, a bound: the compiler
// folds some of them), and stops once its count passes the limit it is
// given, so that its own work stays within about sixteen times that limit.
// Measured against the compiler (callgrind, Qt 5.15, random patterns and
// the forms above), a step is 300 to 5 000 instructions of it, the most
// for the work that grows with the pattern's length alone.
// A pattern the compiler finds invalid is followed as far as it reads:
// a quantifier with nothing to repeat is an empty box, a stray ")" is
// passed over, a count past the compiler's greatest (1 024) is that.
class WZRegExpWork
{
public:
    // Follows the compilation of `pattern`, the text as the compiler gets
    // it, in Qt's wildcard syntax or its regular expressions. The pattern
    // must be within WZRegExp's bounds of nesting (the model recurses once
    // per group).
    WZRegExpWork(const QString& pattern, bool wildcard, double maxSteps);

    // The compiler's work: a step for every atom it reads, for every move
    // it joins, and for every 16 entries its merges go through. Once past
    // the limit given, counting stops: a number above the limit.
    double compile_steps() const { return m_steps; }
    // The matcher's work for one character of a text: the moves between
    // the states (a move into a class weighed as above; a lookahead's moves
    // once for each character it may read). Valid when the compile was
    // followed to its end (within the limit).
    double character_steps() const { return m_characterSteps; }
    // Whether the matcher may read the rest of the text again from each
    // character, so that a text's work grows with its length squared.
    bool rereads_text() const { return m_rereads; }

    // Where the class opening at `open` (its "[") ends: at its "]", or at
    // the end of the pattern. A backslash takes the character after it. Qt
    // reads a "]" first in the class (after an optional "^") as a member;
    // the script engine, `closesAtOnce`, reads it as the end ("[]" is an
    // empty class).
    static int class_end(const QString& pattern, int open, bool closesAtOnce);

private:
    double m_steps = 0;
    double m_characterSteps = 0;
    bool m_rereads = false;
};
