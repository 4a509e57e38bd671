#include "LibDate/date/wzdateexp.h"

#include "LibDate/date/wzdatedetails.h"
#include "LibDate/date/wzdateparser.h"
#include "LibDate/dateset/wzrepeatconfig.h"
#include "tests/LibDate/datefixture.h"

#include <random>
#include <sstream>
#include <vector>

namespace {

using Term = WZDateExpTerm;

struct T
{
    Term::E_Type type;
    int value;
};

WZDateExp make(std::initializer_list<T> terms)
{
    WZDateExp exp;
    for (const T& t : terms)
        exp.add_term(t.type, t.value);
    return exp;
}

// No day is a work day.
class NeverWorks : public WZRepeatConfig
{
public:
    bool is_workday(const WZDateDetails&, const std::string&) const override { return false; }
};

// Only the days of the tag "odd" with an odd day of the month are work days.
class OddDays : public WZRepeatConfig
{
public:
    bool is_workday(const WZDateDetails& d, const std::string& tag) const override
    {
        return tag != "ODD" || (d.m_dayMonth + 1) % 2 == 1;
    }
};

} // namespace

class WZDateExpTest : public DateFixture
{};

TEST_F(WZDateExpTest, EvaluationOnABaseDate)
{
    const struct
    {
        WZDateExp exp;
        WZDate base;
        WZDate expected;
    } cases[] = {
        {make({}), WZDate(2024, 1, 3, 5, 0, 0, 0, 7200), WZDate(2024, 1, 3, 5, 0, 0, 0, 7200)},
        {make({{Term::SetDay, -1}}), utc(2024, 1, 3), utc(2024, 1, 28)},
        {make({{Term::SetDay, -2}}), utc(2023, 1, 3), utc(2023, 1, 26)},
        {make({{Term::SetDay, 30}}), utc(2023, 1, 3), utc(2023, 2, 2)},
        {make({{Term::SetDay, 30}}), utc(2024, 1, 3), utc(2024, 2, 1)},
        {make({{Term::AddMonth, 1}}), utc(2023, 0, 28), utc(2023, 1, 27)},
        {make({{Term::AddMonth, 1}}), utc(2024, 0, 28), utc(2024, 1, 28)},
        {make({{Term::AddMonth, 1}}), utc(2024, 0, 30), utc(2024, 1, 28)},
        {make({{Term::AddMonth, 1}}), utc(2024, 2, 29), utc(2024, 3, 29)},
        {make({{Term::AddMonth, 1}}), utc(2024, 2, 30), utc(2024, 3, 29)},
        {make({{Term::AddMonth, 13}}), utc(2023, 11, 14), utc(2025, 0, 14)},
        {make({{Term::AddMonth, -1}}), utc(2024, 2, 30), utc(2024, 1, 28)},
        {make({{Term::AddYear, 1}}), utc(2024, 1, 28), utc(2025, 2, 0)},
        {make({{Term::AddWeek, 2}, {Term::AddHour, -1}}), utc(2024, 0, 0), utc(2024, 0, 13, 23)},
        {make({{Term::AddMinute, 90}, {Term::AddSecond, -1}, {Term::AddMicro, 2}}), utc(2024, 0, 0),
         utc(2024, 0, 0, 1, 29, 59, 2)},
        {make({{Term::SetWeekday, 1}}), utc(2024, 0, 13), utc(2024, 0, 14)}, // Sunday 14th: its week's Monday
        {make({{Term::SetWeekday, Term::encode_weekday_month(1, 2)}}), utc(2024, 2, 0), utc(2024, 2, 11)},
        {make({{Term::SetWeekday, Term::encode_weekday_month(5, 5)}}), utc(2024, 2, 0), utc(2024, 2, 28)},
        {make({{Term::SetWeek, 0}}), utc(2024, 0, 9), utc(2024, 0, 2)},
        {make({{Term::SetYear, 2020}, {Term::SetMonth, 1}, {Term::SetDay, 28}}), utc(2024, 0, 0), utc(2020, 1, 28)},
        {make({{Term::SetHour, 12}, {Term::PM, 1}}), utc(2024, 0, 0), utc(2024, 0, 0, 12)},
        {make({{Term::SetHour, 12}, {Term::AM, 1}}), utc(2024, 0, 0, 5), utc(2024, 0, 0, 0)},
        {make({{Term::SetHour, 3}, {Term::PM, 0}}), utc(2024, 0, 0), utc(2024, 0, 0, 3)},
        {make({{Term::SetHour, 3}, {Term::PM, 1}}), utc(2024, 0, 0), utc(2024, 0, 0, 15)},
        {make({{Term::SetHour, 9}, {Term::Zone, 7200}}), utc(2024, 0, 0), WZDate(2024, 0, 0, 9, 0, 0, 0, 7200)},
        {make({{Term::Zone, 7200}, {Term::DST, 1}, {Term::SetHour, 9}}), utc(2024, 0, 0),
         WZDate(2024, 0, 0, 9, 0, 0, 0, 7201)},
        {make({{Term::Blank, 0}}), utc(2024, 0, 0), WZDate::C_Blank},
        {make({{Term::Invalid, 0}, {Term::AddDay, 1}}), utc(2024, 0, 0), utc(9998, 0, 1)},
        {make({{Term::Invalid, 0}}), utc(2024, 0, 0), WZDate::C_Invalid},
        {make({{Term::Now, 0}}), utc(2000, 0, 0), utc(2024, 2, 14, 10, 30, 5)},
        {make({{Term::Today, 0}}), utc(2000, 0, 0, 8), utc(2024, 2, 14, 8)},
        {make({{Term::Tomorrow, 0}}), utc(2000, 0, 0, 8), utc(2024, 2, 15, 8)},
        {make({{Term::Yesterday, 0}}), utc(2000, 0, 0, 8), utc(2024, 2, 13, 8)},
        {make({{Term::Relative, 0}, {Term::GroupEnd, 0}, {Term::GroupOr, 0}}), utc(2024, 0, 0), utc(2024, 0, 0)},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const WZDate result = cases[i].exp.apply(cases[i].base, nullptr);
        EXPECT_EQ(result, cases[i].expected) << "case " << i << " gave " << result.to_string("%Y-%m-%d %H:%M:%S");
    }
    // A base that is not ok stands for now in the default zone.
    EXPECT_EQ(make({}).apply(WZDate::C_Blank, nullptr), utc(2024, 2, 14, 10, 30, 5));
    wzlocale()->set_timezone(7200);
    EXPECT_EQ(make({}).apply(WZDate::C_Invalid, nullptr).get_timezone(), 7200);
}

TEST_F(WZDateExpTest, WorkDaysAndFixedDays)
{
    const WZDate saturday = utc(2024, 2, 15, 8);
    const WZDate wednesday = utc(2024, 2, 12, 8);
    const WZDate friday = utc(2024, 2, 14, 8);
    const WZDate monday = utc(2024, 2, 17, 8);
    EXPECT_EQ(make({{Term::WorkDay, 0}}).apply(saturday, nullptr), monday);
    EXPECT_EQ(make({{Term::WorkDay, 0}}).apply(wednesday, nullptr), wednesday);
    EXPECT_EQ(make({{Term::WorkDay, 2}}).apply(friday, nullptr), utc(2024, 2, 18, 8));
    EXPECT_EQ(make({{Term::WorkDay, -3}}).apply(friday, nullptr), monday);
    const NeverWorks never;
    EXPECT_EQ(make({{Term::WorkDay, 1}}).apply(friday, &never), friday + WZDuration(10000L * 86400));

    // AddDay 1 then Fixed on a Friday: three passes to Monday.
    EXPECT_EQ(make({{Term::AddDay, 1}, {Term::Fixed, 0}}).apply(friday, nullptr), monday);
    // Today then Fixed on a Saturday: the date does not move on, so it stays.
    set_now(2024, 2, 15, 10, 0, 0);
    EXPECT_EQ(make({{Term::Today, 0}, {Term::Fixed, 0}}).apply(saturday, nullptr), saturday);
    // A configuration decides per tag.
    const OddDays odd;
    WZDateExp tagged;
    tagged.add_term(Term::AddDay, 1);
    tagged.add_term(Term::Fixed, 0, "ODD");
    EXPECT_EQ(tagged.apply(utc(2024, 2, 0), &odd), utc(2024, 2, 2)); // 2nd is even: on to the 3rd
    WZDateExp workdays;
    workdays.add_term(Term::WorkDay, 2, "ODD");
    EXPECT_EQ(workdays.apply(utc(2024, 2, 0), &odd), utc(2024, 2, 4));
    // Fixed stops after 1000 passes.
    EXPECT_EQ(make({{Term::AddDay, 1}, {Term::Fixed, 0}}).apply(friday, &never), friday + WZDuration(1000L * 86400));
}

TEST_F(WZDateExpTest, GroupsTakeTheFirstLaterAlternative)
{
    const WZDateExp nineOrFive = make(
        {{Term::GroupStart, 0}, {Term::SetHour, 9}, {Term::GroupOr, 0}, {Term::SetHour, 17}, {Term::GroupEnd, 0}});
    const WZDate noon = utc(2024, 2, 14, 12);
    const WZDate evening = utc(2024, 2, 14, 18);
    EXPECT_EQ(nineOrFive.apply(noon, nullptr), utc(2024, 2, 14, 17));
    EXPECT_EQ(nineOrFive.apply(evening, nullptr), evening);
    WZDateExp nextDay = nineOrFive;
    nextDay.add_term(Term::AddDay, 1);
    EXPECT_EQ(nextDay.apply(evening, nullptr), utc(2024, 2, 15, 18));
    // An empty alternative is skipped; a group without its end finishes there.
    EXPECT_EQ(
        make({{Term::GroupStart, 0}, {Term::GroupOr, 0}, {Term::SetHour, 20}, {Term::GroupEnd, 0}, {Term::AddDay, 1}})
            .apply(noon, nullptr),
        utc(2024, 2, 15, 20));
    EXPECT_EQ(make({{Term::GroupStart, 0}, {Term::SetHour, 20}}).apply(noon, nullptr), utc(2024, 2, 14, 20));
    // Nested groups.
    EXPECT_EQ(make({{Term::GroupStart, 0},
                    {Term::GroupStart, 0},
                    {Term::SetHour, 8},
                    {Term::GroupOr, 0},
                    {Term::SetHour, 13},
                    {Term::GroupEnd, 0},
                    {Term::GroupOr, 0},
                    {Term::SetHour, 19},
                    {Term::GroupEnd, 0}})
                  .apply(noon, nullptr),
              utc(2024, 2, 14, 13));
    // An alternative that gives a date that is not ok counts as later.
    EXPECT_TRUE(
        make({{Term::GroupStart, 0}, {Term::Invalid, 0}, {Term::GroupEnd, 0}}).apply(noon, nullptr).is_invalid());
}

namespace {

// Counts the days an evaluation asks about: every WorkDay step and every
// Fixed test asks, so the count is the work that restarts multiply. Monday
// to Friday are work days, or none (`never`); past a count no bounded
// evaluation reaches every day is one, so that an unbounded one ends too.
class CountingDays : public WZRepeatConfig
{
public:
    explicit CountingDays(bool never)
        : m_never(never)
    {
    }
    bool is_workday(const WZDateDetails& d, const std::string&) const override
    {
        if (++asked > C_GiveUp)
            return true;
        return !m_never && d.m_dayWeek >= 1 && d.m_dayWeek <= 5;
    }
    static constexpr long C_GiveUp = 100 * WZDateExp::C_MaxSteps;
    mutable long asked = 0;

private:
    bool m_never;
};

// Date texts of at most `length` bytes that make the evaluation work: groups
// of restarts nested in each other (on a Saturday "+7 day fixed" is never
// done), work days counted to the far end, long lists of terms restarted,
// many alternatives; and texts of the parser's words and signs at random.
std::vector<std::string> laborious_texts(std::size_t length)
{
    std::vector<std::string> texts;
    const auto fill = [length](const std::string& head, const std::string& piece, const std::string& tail) {
        std::string text = head;
        while (text.size() + piece.size() + tail.size() <= length)
            text += piece;
        return text + tail;
    };
    for (const int depth : {1, 2, 3, 5, 40, 70}) {
        std::string nested = "sat " + std::string(static_cast<std::size_t>(depth), '(');
        for (int i = 0; i < depth; ++i)
            nested += "+7 day fixed)";
        texts.push_back(nested);
    }
    texts.push_back(fill("sat (", "(+7 day fixed)", ") +7 day fixed"));
    texts.push_back(fill("", "+9999 workday ", "fixed"));
    texts.push_back(fill("sat ", "+7 day ", "fixed"));
    texts.push_back(fill("(", "+1 day fixed|", ")"));
    texts.push_back(fill("", "(|", ""));
    texts.push_back(fill("", "(+7 day fixed|", ""));
    const char* const words[] = {"sat", "+7 day",   "fixed",    "+9999 workday", "(",     "|",  ")",
                                 "9am", "next fri", "+1 month", "last week",     "today", "@x", "15/3/2024"};
    std::mt19937 random(85);
    for (int i = 0; i < 20; ++i) {
        std::string text;
        for (;;) {
            const std::string word = words[random() % (sizeof(words) / sizeof(words[0]))];
            if (text.size() + word.size() + 1 > length)
                break;
            text += word + " ";
        }
        texts.push_back(text);
    }
    return texts;
}

} // namespace

// "sat ((+7 day fixed) +7 day fixed)" held the program for seconds and one
// more level for hours: each level of a group restarts everything inside
// it a thousand times. Every text the parser reads, of any form, is now
// evaluated within a bounded number of steps; past it the date is invalid.
TEST_F(WZDateExpTest, EveryTextIsEvaluatedInBoundedWork)
{
    const WZDate base = utc(2024, 2, 14, 8);
    for (const std::string& text : laborious_texts(WZDateParser::C_MaxTextLength)) {
        SCOPED_TRACE(text.substr(0, 60));
        for (const bool never : {false, true}) {
            const CountingDays days(never);
            const WZDate date(text, &days, &base);
            // The steps of the last term may pass the bound.
            EXPECT_LE(days.asked, 2 * WZDateExp::C_MaxSteps) << (never ? "no work days" : "Monday to Friday");
        }
    }
    // What ordinary texts give is unchanged: from Friday to Monday, and a
    // thousand restarts a week apart.
    const CountingDays days(false);
    EXPECT_EQ(WZDate("+1 day fixed", &days, &base), utc(2024, 2, 17, 8));
    EXPECT_EQ(WZDate("sat +7 day fixed", &days, &base), utc(2024, 2, 15, 8) + WZDuration(1000 * 7 * 86400L));
}

// A text longer than the parser reads is unreadable: its terms are never
// built (millions of them took seconds and hundreds of megabytes).
TEST_F(WZDateExpTest, ATextLongerThanTheParserReadsIsUnreadable)
{
    const WZDate base = utc(2024, 2, 14, 8);
    std::string text;
    while (text.size() + 7 <= WZDateParser::C_MaxTextLength)
        text += "+1 day ";
    const int days = static_cast<int>(text.size() / 7);
    EXPECT_EQ(WZDate(text, nullptr, &base), base + WZDuration(days * 86400L));
    text += std::string(WZDateParser::C_MaxTextLength + 1 - text.size(), ' ');
    EXPECT_TRUE(WZDate(text, nullptr, &base).is_invalid());
}

TEST_F(WZDateExpTest, TermsRelativeTagAndEquality)
{
    WZDateExp a;
    a.add_term(Term::Relative, 0, "Start");
    EXPECT_EQ(a.get_relative(), "Start");
    a.add_term(Term::Relative, 0, "End");
    EXPECT_EQ(a.get_relative(), "End");
    WZDateExp b;
    b.add_exp(a);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b.get_relative(), "End");
    WZDateExp c;
    c.add_term(Term::Relative, 0, "Start");
    c.add_term(Term::Relative, 0, "End");
    EXPECT_EQ(c, a);
    WZDateExp d = make({{Term::AddDay, 1}});
    WZDateExp e = d;
    e.add_term(Term::Relative, 0, "X");
    WZDateExp f = make({{Term::AddDay, 1}, {Term::Relative, 0}});
    EXPECT_FALSE(e == f); // tags differ
    a.set_defaults(true);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.get_relative(), "");

    EXPECT_EQ(Term::encode_weekday_month(1, 2), 52);
    EXPECT_EQ(Term::decode_weekday_month(52), std::make_pair(1, 2));
    EXPECT_EQ(Term::decode_weekday_month(95), std::make_pair(5, 5));
    EXPECT_EQ(Term::decode_weekday_month(Term::encode_weekday_month(-3, 6)), std::make_pair(-3, 6));
}

TEST_F(WZDateExpTest, TextForms)
{
    const struct
    {
        WZDateExp exp;
        const char* text;
    } cases[] = {
        {make({{Term::SetHour, 9}, {Term::SetMinute, 30}, {Term::SetSecond, 0}, {Term::SetMicro, 0}, {Term::PM, 1}}),
         " 9:30:00PM"},
        {make({{Term::SetHour, 9}, {Term::SetMinute, 5}, {Term::SetSecond, 7}, {Term::SetMicro, 42}}),
         " 9:05:07.000042"},
        {make({{Term::AddDay, 3}}), " +3 Day"},
        {make({{Term::AddDay, -3}}), " +-3 Day"},
        {make({{Term::SetWeekday, 52}}), " 2nd Tue"},
        {make({{Term::SetWeekday, 95}}), " 6th Fri"},
        {make({{Term::SetWeekday, 3}}), " Wed"},
        {make({{Term::SetDay, 14}}), " 15th"},
        {make({{Term::SetDay, 14}, {Term::SetMonth, 2}}), " 15/Mar"},
        {make({{Term::SetMonth, 2}, {Term::SetDay, 14}}), " Mar/15"},
        {make({{Term::SetDay, 14}, {Term::SetMonth, 2}, {Term::SetYear, 2024}}), " 15/Mar/2024"},
        {make({{Term::SetDay, -1}}), " last"},
        {make({{Term::SetDay, -2}}), " 2nd last"},
        {make({{Term::SetMinute, 5}}), " Minute 5"},
        {make({{Term::SetHour, 5}}), " Hour 5"},
        {make({{Term::SetWeek, 2}}), " Week 3"},
        {make({{Term::Zone, 0}, {Term::Zone, 39600}, {Term::Zone, -57600}}), " UTC UTC+5:30 UTC-8"},
        {make({{Term::Zone, 90000}, {Term::Zone, 90002}, {Term::DST, 1}, {Term::DST, 0}}),
         " LOCAL DEFAULTZONE DST NODST"},
        {make({{Term::GroupStart, 0}, {Term::Now, 0}, {Term::GroupOr, 0}, {Term::Today, 0}, {Term::GroupEnd, 0}}),
         "( Now| Today)"},
        {make({{Term::WorkDay, 2}, {Term::Fixed, 0}, {Term::Blank, 0}, {Term::Invalid, 0}}),
         " +2 WorkDay FixedINVALID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.exp.to_string(), c.text);
    }

    std::ostringstream dump;
    dump << make({{Term::AddDay, 3}});
    EXPECT_NE(dump.str().find("WZDateExp"), std::string::npos);
    EXPECT_NE(dump.str().find("+3 Day"), std::string::npos);
}
