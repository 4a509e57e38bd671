/*
 * Judges the answers to one sum and words the result for display. Both set_answer overloads go
 * through the numeric one, which sets the two flags; the text overload adds the status, the count
 * of wrong tries and the typed text. wrong_text then looks at the count, the flag and the kept
 * text in that order, so its words describe the newest answer judged.
 */
#include "app/maths/question.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/textstr/wzemptystring.h"
#include "LibCore/textstr/wzformat.h"
#include "LibCore/textstr/wznumber.h"
#include "LibCore/textstr/wzshorttext.h"
#include "LibCore/textstr/wzwhitespace.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ostream>

Question::Question()
{
    set_defaults(false);
}

Question::Question(const Question& other)
    : WZObject(other)
{
    // Gives the plain members defined values before the assignment copies over them.
    set_defaults(false);
    *this = other;
}

Question::~Question() = default;

void Question::set_defaults(bool base)
{
    if (base)
        WZObject::set_defaults(true);
    m_text.clear();
    m_solution = 0;
    m_answer = 0;
    m_typed.clear();
    m_complete = false;
    m_correct = false;
    m_wrongCount = 0;
    register_wzobject();
}

Question& Question::operator=(const Question& other)
{
    if (this == &other)
        return *this;
    WZObject::operator=(other);
    m_text = other.m_text;
    m_solution = other.m_solution;
    m_answer = other.m_answer;
    m_typed = other.m_typed;
    m_complete = other.m_complete;
    m_correct = other.m_correct;
    m_wrongCount = other.m_wrongCount;
    return *this;
}

bool Question::operator==(const Question& other) const
{
    return WZObject::operator==(other) && m_text == other.m_text && m_solution == other.m_solution
           && m_answer == other.m_answer && m_typed == other.m_typed && m_complete == other.m_complete
           && m_correct == other.m_correct && m_wrongCount == other.m_wrongCount;
}

void Question::set_answer(double answer)
{
    m_answer = answer;
    // A bare number has no typed form; with this empty, wrong_text writes the number instead.
    m_typed.clear();
    // The margin absorbs rounding: 0.1 + 0.2 against a solution of 0.3 is off by less than 1e-16
    // and counts as right. A NaN fails the comparison and counts as wrong.
    m_complete = m_correct = std::fabs(answer - m_solution) < 1e-7;
}

std::string Question::written_solution() const
{
    // DBL_MAX as the blank value: no solution equals it, so the text is never empty.
    return wz_double_to_string(m_solution, "%g", DBL_MAX);
}

int Question::set_answer(const std::string& text, bool force)
{
    const std::string solution = written_solution();
    // With a solution of 56, "5" returns here and leaves flags, count and kept text as they were,
    // while "54" is long enough to be judged.
    if (text.size() < solution.size() && !force)
        return WZErrC_okNotFinished;
    // Has to come before m_typed is filled, because the numeric overload clears it.
    set_answer(wz_string_to_double(text, 0.0));
    // Kept in the form wrong_text shows, made once here: the rows ask for
    // it at every refresh. As typed: the number read from 400 nines is
    // infinite, and "%g" showed it as "inf".
    m_typed = wz_short_text(
        wz_clean_string(text, /*tabs=*/false, /*line_breaks=*/false, /*leading=*/true, /*trailing=*/true),
        C_MaxShownAnswer);
    if (text == solution)
        return WZErrC_okFinished;
    ++m_wrongCount;
    return WZErrC_okFailed;
}

std::string Question::wrong_text() const
{
    if (m_wrongCount <= 0)
        return C_WZEmptyString;
    // The count outlives the right answer: two misses and then the solution give "2 wrong".
    if (m_correct)
        return wz_sprintf("%d wrong", m_wrongCount);
    if (m_typed.empty())
        return wz_sprintf("Not %g", m_answer);
    return "Not " + m_typed;
}

void Question::dump(std::ostream& out, int indent) const
{
    WZDump d("Question", out, indent);
    d.add_entry("m_text", m_text);
    d.add_entry("m_solution", wz_double_to_string(m_solution, "%g"));
    d.add_entry("m_answer", wz_double_to_string(m_answer, "%g"));
    d.add_entry("m_complete", wz_bool_to_string(m_complete));
    d.add_entry("m_correct", wz_bool_to_string(m_correct));
    d.add_entry("m_wrongCount", wz_int_to_string(m_wrongCount));
    d.write_heading("Base Class");
    WZObject::dump(d.get_stream(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const Question& question)
{
    question.dump(out, 0);
    return out;
}
