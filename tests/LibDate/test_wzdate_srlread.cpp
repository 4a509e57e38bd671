// Stored date and slot members read from their value text without a stream
// (the serialiser's shortcut) against the stream readers, on random texts and
// on written texts that were cut, stretched or damaged.
#include "datefixture.h"

#include "LibDate/date/wzdateslot.h"
#include "LibObject/object/wzsrl.h"

#include <random>
#include <sstream>

namespace {

// Comparing the fields one by one lets a failure name the field that differs. The checks are
// non-fatal, so all five are reported.
void expect_same_date(const WZDate& a, const WZDate& b, const std::string& what)
{
    EXPECT_EQ(a.get_year(), b.get_year()) << what;
    EXPECT_EQ(a.get_day_of_year(), b.get_day_of_year()) << what;
    EXPECT_EQ(a.get_second_of_day(), b.get_second_of_day()) << what;
    EXPECT_EQ(a.get_microsecond(), b.get_microsecond()) << what;
    EXPECT_EQ(a.get_timezone(), b.get_timezone()) << what;
}

// Starts from the caller's value, not a default one, so that what damaged text leaves untouched is
// part of the comparison. The stream's fail state is ignored; only the value counts.
template <class T>
T stream_read(const std::string& text, const T& start)
{
    T value(start);
    std::istringstream in(text);
    in >> value;
    return value;
}

// The adaptor is a temporary that writes through to value, so value holds the result once the
// statement ends.
template <class T>
T member_read(const std::string& text, const T& start)
{
    T value(start);
    WZSrlValue<T>(value).read_text(text);
    return value;
}

template <class T>
std::string written(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

class WZDateMemberRead : public DateFixture
{
protected:
    // The fixed seed restarts the sequence for every test, as each test gets its own fixture
    // object.
    std::mt19937 m_random{20261213};

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    WZDate random_date()
    {
        // Days stop at index 27 so that they exist in every month, and the years fit the stored
        // width. About a third of the dates get microseconds, which covers both written lengths.
        // The order in which the pick calls run is up to the compiler, so the dates may differ
        // between compilers.
        const WZDate d = utc(pick(-3000, 12000), pick(0, 11), pick(0, 27), pick(0, 23), pick(0, 59), pick(0, 59),
                             pick(0, 2) == 0 ? pick(0, 999999) : 0);
        return pick(0, 9) == 0 ? WZDate(WZDate::E_Blank) : d;
    }

    // A written text cut, stretched by a character, or with one character
    // changed; random characters of the forms otherwise.
    std::string damaged(std::string text)
    {
        static const std::string C_Chars = "0123456789-=&+\" x\r";
        const auto any = [&] { return C_Chars[static_cast<size_t>(pick(0, static_cast<int>(C_Chars.size()) - 1))]; };
        switch (pick(0, 4)) {
        case 0:
            // The length may be 0 or the full size, so empty and whole texts occur too.
            return text.substr(0, static_cast<size_t>(pick(0, static_cast<int>(text.size()))));
        case 1:
            return text.insert(static_cast<size_t>(pick(0, static_cast<int>(text.size()))), 1, any());
        case 2:
            // Empty text would ask pick for the range 0 to -1, which the distribution does not
            // allow.
            if (!text.empty())
                text[static_cast<size_t>(pick(0, static_cast<int>(text.size()) - 1))] = any();
            return text;
        case 3: {
            std::string random;
            for (int i = pick(0, 40); i > 0; --i)
                random += any();
            return random;
        }
        default:
            return text;
        }
    }
};

} // namespace

TEST_F(WZDateMemberRead, SlotsReadAsTheStreamReadsThem)
{
    // Both readers start from this same filled slot, so a part that only one of them overwrites
    // shows up as a difference.
    const WZDateSlot before(utc(2001, 1, 2, 3, 4, 5), utc(2002, 1, 2, 3, 4, 5), true);
    for (int i = 0; i < 20000; ++i) {
        const WZDate a = random_date();
        // About a quarter of the slots deliberately start and end at the same date, which
        // independent draws would seldom produce.
        const WZDate b = pick(0, 3) == 0 ? a : random_date();
        const std::string text = damaged(written(WZDateSlot(a, b, false)));
        const WZDateSlot streamed = stream_read(text, before);
        const WZDateSlot read = member_read(text, before);
        expect_same_date(streamed.get_start(), read.get_start(), "start of \"" + text + "\"");
        expect_same_date(streamed.get_end(), read.get_end(), "end of \"" + text + "\"");
        // Stops at the first mismatch; otherwise one fault could be reported thousands of times.
        if (HasFailure())
            break;
    }
}

TEST_F(WZDateMemberRead, DatesReadAsTheStreamReadsThem)
{
    const WZDate before = utc(2001, 1, 2, 3, 4, 5);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = damaged(written(random_date()));
        expect_same_date(stream_read(text, before), member_read(text, before), "\"" + text + "\"");
        if (HasFailure())
            break;
    }
}
