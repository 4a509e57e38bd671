#include "LibCore/textstr/wzregexpwork.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The compiler's greatest count of a repetition; a greater one is an error.
const int C_GreatestCount = 1024;
// The entries a merge goes through for one step: a join of a move costs
// the compiler about as much as a merge going through sixteen entries.
const double C_EntriesPerStep = 16;
// Characters of a class that cost the matcher as much as trying one move.
const double C_ClassCharactersPerStep = 16;
// Counts of anchor alternatives stop growing here (far past any limit).
const double C_MostAlternatives = 1e15;

double alternatives_times(double a, double b)
{
    return std::min(a * b, C_MostAlternatives);
}

// A state of the automaton: the moves it has (duplicates counted) and the
// highest state they lead to, and what trying a move into it costs.
struct WorkState
{
    double moves = 0;
    int highest = -1;
    double weight = 1;
};

// States, in the order the compiler made them, and the latest of them.
struct WorkStates
{
    std::vector<int> ids;
    int highest = -1;
};

// A piece of the pattern: the states a text enters and leaves it by, and
// whether it may be passed over. The anchors ("^", "$", "\b", "\B",
// lookaheads, an empty back-reference) that hold when it is passed over,
// and those on its entering and leaving states, are trees of alternatives:
// "(?:^|$)" holds two. One after another they multiply ("(?:^|$)(?:\b|\B)"
// holds four), so that twenty "(?:\b|^|$|\B)" took the compiler billions
// of instructions. A box counts the alternatives of each tree (of its
// states' trees, the most): 1 for one anchor or none.
struct WorkBox
{
    WorkStates enter;
    WorkStates leave;
    bool skippable = true;
    double skipAlternatives = 1;
    double enterAlternatives = 1;
    double leaveAlternatives = 1;
};

// One automaton: the pattern's, or a lookahead's (which the compiler
// builds as an automaton of its own, tried where the lookahead stands).
struct WorkAutomaton
{
    double states = 0;
    double moves = 0; // each weighed by the state it leads to
    bool loops = false;
    bool rereads = false;
};

class WorkFollower
{
public:
    WorkFollower(const QString& pattern, double maxSteps)
        : m_pattern(pattern)
        , m_text(pattern.constData())
        , m_length(pattern.size())
        , m_maxSteps(maxSteps)
    {
    }

    // Follows the whole pattern; the automaton of the pattern itself.
    WorkAutomaton follow(bool wildcard)
    {
        m_automata.emplace_back();
        const WorkBox start = state(1);
        const WorkBox end = state(1);
        WorkBox middle = wildcard ? wildcard_term() : expression();
        // The compiler stops at a ")" that closes no group; going on
        // counts more, never less.
        while (m_at < m_length && !over()) {
            ++m_at;
            middle = cat(std::move(middle), expression());
        }
        (void)cat(cat(WorkBox(start), std::move(middle)), WorkBox(end));
        return m_automata.back();
    }

    double steps() const { return m_steps; }

private:
    bool over() const { return m_steps > m_maxSteps; }
    bool at(char c) const { return m_at < m_length && m_text[m_at].unicode() == c; }
    bool at(int offset, char c) const { return m_at + offset < m_length && m_text[m_at + offset].unicode() == c; }

    WorkBox state(double weight)
    {
        m_states.push_back(WorkState{0, -1, weight});
        m_automata.back().states += 1;
        const int id = static_cast<int>(m_states.size()) - 1;
        WorkBox box;
        box.enter = WorkStates{{id}, id};
        box.leave = box.enter;
        box.skippable = false;
        return box;
    }

    // Every state of `from` gets a move to every state of `to`, merged into
    // its list of moves; each move holds the anchors of both ends, the
    // alternatives of the one tree times those of the other.
    void join(const WorkStates& from, const WorkStates& to, double alternatives)
    {
        if (from.ids.empty() || to.ids.empty())
            return;
        double weight = 0;
        for (const int s : to.ids)
            weight += m_states[static_cast<std::size_t>(s)].weight;
        const double added = static_cast<double>(to.ids.size());
        double merged = 0;
        for (const int s : from.ids) {
            WorkState& st = m_states[static_cast<std::size_t>(s)];
            merged += to.ids.size() == 1 && to.highest > st.highest ? 1 : st.moves + added;
            st.moves += added;
            st.highest = std::max(st.highest, to.highest);
        }
        const double pairs = static_cast<double>(from.ids.size()) * added;
        m_steps += alternatives_times(pairs, alternatives) + merged / C_EntriesPerStep;
        m_automata.back().moves += alternatives_times(static_cast<double>(from.ids.size()) * weight, alternatives);
    }

    // The anchors of a box passed over are joined to each of `states`' own.
    void anchor(const WorkStates& states, double alternatives)
    {
        if (alternatives > 1)
            m_steps += alternatives_times(static_cast<double>(states.ids.size()), alternatives);
    }

    // `b` merged into `a`: the compiler goes through both lists, unless
    // either is empty or `b` is one state above all of `a` (appended).
    WorkStates united(WorkStates a, const WorkStates& b)
    {
        if (!a.ids.empty() && !b.ids.empty() && !(b.ids.size() == 1 && b.highest > a.highest))
            m_steps += static_cast<double>(a.ids.size() + b.ids.size()) / C_EntriesPerStep;
        a.ids.insert(a.ids.end(), b.ids.begin(), b.ids.end());
        a.highest = std::max(a.highest, b.highest);
        return a;
    }

    // `a` then `b`.
    WorkBox cat(WorkBox a, WorkBox b)
    {
        join(a.leave, b.enter, alternatives_times(a.leaveAlternatives, b.enterAlternatives));
        WorkBox box;
        box.skippable = a.skippable && b.skippable;
        if (a.skippable) {
            const double entering = alternatives_times(b.enterAlternatives, a.skipAlternatives);
            anchor(b.enter, entering);
            box.enter = united(std::move(a.enter), b.enter);
            box.enterAlternatives = std::max(a.enterAlternatives, entering);
        } else {
            box.enter = std::move(a.enter);
            box.enterAlternatives = a.enterAlternatives;
        }
        if (b.skippable) {
            const double leaving = alternatives_times(a.leaveAlternatives, b.skipAlternatives);
            anchor(a.leave, leaving);
            box.leave = united(std::move(a.leave), b.leave);
            box.leaveAlternatives = std::max(leaving, b.leaveAlternatives);
        } else {
            box.leave = std::move(b.leave);
            box.leaveAlternatives = b.leaveAlternatives;
        }
        if (box.skippable) {
            box.skipAlternatives = alternatives_times(a.skipAlternatives, b.skipAlternatives);
            if (box.skipAlternatives > 1)
                m_steps += box.skipAlternatives;
        }
        return box;
    }

    // `a` or `b`.
    WorkBox either(WorkBox a, WorkBox b)
    {
        WorkBox box;
        box.enter = united(std::move(a.enter), b.enter);
        box.leave = united(std::move(a.leave), b.leave);
        box.skippable = a.skippable || b.skippable;
        box.enterAlternatives = std::max(a.enterAlternatives, b.enterAlternatives);
        box.leaveAlternatives = std::max(a.leaveAlternatives, b.leaveAlternatives);
        if (a.skippable && b.skippable)
            box.skipAlternatives = std::min(a.skipAlternatives + b.skipAlternatives, C_MostAlternatives);
        else
            box.skipAlternatives = a.skippable ? a.skipAlternatives : b.skipAlternatives;
        return box;
    }

    WorkBox expression()
    {
        WorkBox box = term();
        while (at('|') && !over()) {
            ++m_at;
            box = either(std::move(box), term());
        }
        return box;
    }

    WorkBox term()
    {
        WorkBox box;
        bool first = true;
        while (m_at < m_length && !at(')') && !at('|') && !over()) {
            WorkBox next = factor();
            box = first ? std::move(next) : cat(std::move(box), std::move(next));
            first = false;
        }
        return box;
    }

    // A wildcard: "*" any run of characters, "?" one, "[...]" a class, any
    // other character itself; no groups and no repetitions.
    WorkBox wildcard_term()
    {
        WorkBox box;
        bool first = true;
        while (m_at < m_length && !over()) {
            m_steps += 1;
            WorkBox next;
            if (at('[')) {
                next = character_class();
            } else if (at('*')) {
                ++m_at;
                next = state(1);
                join(next.leave, next.enter, 1);
                next.skippable = true;
                m_automata.back().loops = true;
            } else {
                ++m_at;
                next = state(1);
            }
            box = first ? std::move(next) : cat(std::move(box), std::move(next));
            first = false;
        }
        return box;
    }

    // An atom and the repetition after it. A counted repetition reads the
    // atom again for each copy: "a{2,4}" is "a" then "a" then two "a" that
    // may be passed over.
    WorkBox factor()
    {
        const int start = m_at;
        WorkBox box = atom();
        int least = 0;
        int most = 0;
        if (!repetition(least, most))
            return box;
        const int after = m_at;
        if (most < 0) {
            join(box.leave, box.enter, alternatives_times(box.leaveAlternatives, box.enterAlternatives));
            m_automata.back().loops = true;
        } else if (most == 0) {
            box = WorkBox();
        }
        // A box that may be passed over for its repetition holds no anchor
        // when it is.
        if (least == 0) {
            box.skippable = true;
            box.skipAlternatives = 1;
        }
        const int required = least == 0 ? 0 : least - 1;
        const int optional = most < 0 ? 0 : most - (required + 1);
        WorkBox right;
        for (int i = 0; i < optional && !over(); ++i) {
            m_at = start;
            WorkBox copy = atom();
            right = cat(std::move(copy), std::move(right));
            right.skippable = true;
            right.skipAlternatives = 1;
        }
        for (int i = 0; i < required && !over(); ++i) {
            m_at = start;
            WorkBox copy = atom();
            right = cat(std::move(copy), std::move(right));
        }
        m_at = after;
        return cat(std::move(right), std::move(box));
    }

    // "*", "+", "?", "{n}", "{n,}", "{,m}", "{n,m}", "{}" at the reading
    // position: reads it and gives its counts (most -1: no end); false,
    // nothing read, when there is none.
    bool repetition(int& least, int& most)
    {
        if (at('*') || at('+') || at('?')) {
            least = at('+') ? 1 : 0;
            most = at('?') ? 1 : -1;
            ++m_at;
            return true;
        }
        if (!at('{'))
            return false;
        int i = m_at + 1;
        const auto count = [this, &i](int absent) {
            if (i >= m_length || m_text[i].unicode() < '0' || m_text[i].unicode() > '9')
                return absent;
            int value = 0;
            for (; i < m_length && m_text[i].unicode() >= '0' && m_text[i].unicode() <= '9'; ++i)
                value = std::min(value * 10 + (m_text[i].unicode() - '0'), C_GreatestCount);
            return value;
        };
        least = count(0);
        most = least;
        if (i < m_length && m_text[i].unicode() == ',') {
            ++i;
            most = count(-1);
        }
        if (i >= m_length || m_text[i].unicode() != '}')
            return false;
        m_at = i + 1;
        return true;
    }

    WorkBox atom()
    {
        m_steps += 1;
        if (at('(')) {
            if (at(1, '?') && (at(2, '=') || at(2, '!')))
                return lookahead();
            m_at += at(1, '?') && at(2, ':') ? 3 : 1;
            WorkBox inner = expression();
            if (at(')'))
                ++m_at;
            return inner;
        }
        if (at('['))
            return character_class();
        if (at('\\')) {
            const bool anchor = at(1, 'b') || at(1, 'B');
            const bool reference = m_at + 1 < m_length && m_text[m_at + 1].unicode() >= '1'
                                   && m_text[m_at + 1].unicode() <= '9';
            m_at = std::min(m_at + 2, m_length);
            if (anchor)
                return WorkBox();
            WorkBox box = state(1);
            if (reference) {
                m_automata.back().rereads = true;
                box.skippable = true;
            }
            return box;
        }
        if (at('^') || at('$')) {
            ++m_at;
            return WorkBox();
        }
        int least = 0;
        int most = 0;
        if (repetition(least, most))
            return WorkBox(); // nothing to repeat
        ++m_at;
        return state(1);
    }

    // "[...]" at the reading position; an unclosed class runs to the end.
    WorkBox character_class()
    {
        const int open = m_at;
        m_at = std::min(WZRegExpWork::class_end(m_pattern, open, /*closesAtOnce=*/false) + 1, m_length);
        return state(1 + (m_at - open) / C_ClassCharactersPerStep);
    }

    // "(?=...)" or "(?!...)": an automaton of its own, and in this one an
    // anchor that may be passed over. It is tried where it stands and
    // reads at most as many characters as it has states, unless it loops.
    WorkBox lookahead()
    {
        m_at += 3;
        m_automata.emplace_back();
        const WorkBox start = state(1);
        const WorkBox end = state(1);
        WorkBox middle = expression();
        if (at(')'))
            ++m_at;
        (void)cat(cat(WorkBox(start), std::move(middle)), WorkBox(end));
        const WorkAutomaton inner = m_automata.back();
        m_automata.pop_back();
        WorkAutomaton& outer = m_automata.back();
        outer.rereads = outer.rereads || inner.rereads || inner.loops;
        outer.moves += inner.states * inner.moves;
        return WorkBox();
    }

    const QString& m_pattern;
    const QChar* m_text;
    int m_length;
    int m_at = 0;
    double m_maxSteps;
    double m_steps = 0;
    std::vector<WorkState> m_states;
    std::vector<WorkAutomaton> m_automata;
};

} // namespace

WZRegExpWork::WZRegExpWork(const QString& pattern, bool wildcard, double maxSteps)
{
    WorkFollower follower(pattern, maxSteps);
    const WorkAutomaton automaton = follower.follow(wildcard);
    m_steps = follower.steps();
    m_characterSteps = automaton.moves;
    m_rereads = automaton.rereads;
}

int WZRegExpWork::class_end(const QString& pattern, int open, bool closesAtOnce)
{
    const int length = pattern.size();
    int i = open + 1;
    if (i < length && pattern[i] == QLatin1Char('^'))
        ++i;
    if (!closesAtOnce && i < length && pattern[i] == QLatin1Char(']'))
        ++i;
    for (; i < length && pattern[i] != QLatin1Char(']'); ++i)
        if (pattern[i] == QLatin1Char('\\'))
            ++i;
    return std::min(i, length);
}
