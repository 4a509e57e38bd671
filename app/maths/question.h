#pragma once

#include "LibObject/object/wzobject.h"

#include <cstddef>
#include <iosfwd>
#include <string>

// One sum of a practice run: the text shown, the number that answers it and
// what the user has made of it so far. Questions live in memory only; they
// are never stored and have no registered class name.
//
// Answers are judged while they are typed: set_answer(text) waits until the
// text is as long as the solution written with "%g", then compares the two
// texts byte for byte for the status and the numbers for the flags.
class Question : public WZObject
{
public:
    Question();
    Question(const Question& other);
    ~Question() override;

    Question& operator=(const Question& other);
    bool operator==(const Question& other) const;
    bool operator!=(const Question& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;

    const std::string& get_text() const { return m_text; }
    void set_text(const std::string& text) { m_text = text; }
    double get_solution() const { return m_solution; }
    void set_solution(double solution) { m_solution = solution; }
    double get_answer() const { return m_answer; }
    bool get_complete() const { return m_complete; }
    bool get_correct() const { return m_correct; }
    int get_wrongcount() const { return m_wrongCount; }

    // Judges a number: complete and correct when within 1e-7 of the solution.
    // The wrong count is left alone.
    void set_answer(double answer);
    // Judges typed text: WZErrC_okNotFinished while the text is shorter than
    // the solution's "%g" text (unless forced), WZErrC_okFinished when it is
    // that text exactly, otherwise WZErrC_okFailed with one more wrong try.
    int set_answer(const std::string& text, bool force);
    // The right answer as it must be typed: the solution written with "%g".
    std::string written_solution() const;
    // "" without wrong tries, "<n> wrong" once answered right, else "Not "
    // and the answer as it was typed (blanks around it left out; the number
    // when nothing was typed), cut after C_MaxShownAnswer characters.
    std::string wrong_text() const;

    // Characters of a wrong answer shown before it is cut.
    static constexpr std::size_t C_MaxShownAnswer = 20;

private:
    std::string m_text;
    double m_solution;
    double m_answer;
    std::string m_typed; // the typed answer as wrong_text shows it; empty for a number given as such
    bool m_complete;
    bool m_correct;
    int m_wrongCount;
};

std::ostream& operator<<(std::ostream& out, const Question& question);
