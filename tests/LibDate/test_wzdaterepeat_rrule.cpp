// Next dates compared with python3-dateutil's rrule, an independent
// implementation of the same calendar rules (skipped when it is missing).
#include "tests/LibDate/repeattest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// Reads one rule per line, with fields split by tabs, and prints one line of up to 200 dates for
// each, in the same order. The rruleset merges several rrules into one ascending list without
// duplicates. The start itself is dropped, and work days and exclusions are filtered here, with
// both ends of an exclusion included. The raw string passes the backslashes on to Python
// unchanged.
const char* const C_Script = R"PY(
import sys
from datetime import datetime
from dateutil.rrule import *

for line in open(sys.argv[1]):
    name, start, expr, filters = line.rstrip("\n").split("\t")
    s = datetime.strptime(start, "%Y-%m-%d %H:%M:%S")
    made = eval(expr)
    rules = made if isinstance(made, list) else [made]
    group = rruleset()
    for r in rules:
        group.rrule(r)
    out = []
    for d in group:
        if d <= s:
            continue
        if "workdays" in filters and d.weekday() >= 5:
            continue
        skip = False
        for f in filters.split():
            if f.startswith("exclude:"):
                _, a, b = f.split(":")
                if a <= d.strftime("%Y-%m-%d") <= b:
                    skip = True
        if skip:
            continue
        out.append(d.strftime("%Y-%m-%d %H:%M:%S"))
        if len(out) == 200:
            break
    print(",".join(out))
)PY";

struct Row
{
    // Also the first field of the script's input line, so it must not contain a tab.
    const char* name;
    const char* rule;
    int firstDay;
    // Serves both sides: as dtstart, from which rrule counts its intervals, and as the start of
    // the generated range. It is written with months and days from 1.
    const char* start;
    // Python source that the script evaluates with `s` as the start. It may be one rrule or a list
    // of them.
    const char* expr;
    // Words separated by spaces: "workdays" or "exclude:first:last". A "-" matches neither and
    // means no filter.
    const char* filters;
};

// dateutil is importable by the python3 on the path.
bool have_dateutil()
{
    return std::system("python3 -c 'import dateutil.rrule' >/dev/null 2>&1") == 0;
}

// Returns what the command writes to its standard output. If the pipe cannot be opened the result
// is empty, which the test notices as a missing line.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        // Reads until nothing is left. The buffer has no closing zero, so the length is passed
        // along.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // The exit status is not used; a script that breaks off shows up as too few lines.
        pclose(pipe);
    }
    return out;
}
} // namespace

TEST_F(RepeatTest, NextDatesAgreeWithDateutilsRrule)
{
    if (!have_dateutil())
        GTEST_SKIP() << "python3-dateutil is not installed";
    // Rule codes count days from 0 and weekdays from Sunday, while rrule counts days from 1:
    // D=0,14 stands beside bymonthday=(1,15), and D=52 is 1 and 2, the 2nd Tuesday. Times such as
    // 09:00 and 17:30 need two rrules, because one would combine hours and minutes and add 09:30
    // and 17:00. For 08:00 and 13:00 one is enough, as the minutes agree.
    const Row rows[] = {
        {"daily at 09:00", "T=2@N=1@A=32400;", 0, "2024-01-01 09:00:00",
         "rrule(DAILY, dtstart=s, byhour=9, byminute=0, bysecond=0)", "-"},
        {"every 3 days at 09:00 and 17:30", "T=2@N=3@A=32400,63000;", 0, "2024-01-01 09:00:00",
         "[rrule(DAILY, interval=3, dtstart=s, byhour=9, byminute=0, bysecond=0), rrule(DAILY, interval=3, "
         "dtstart=s, byhour=17, byminute=30, bysecond=0)]",
         "-"},
        {"every 2 weeks Monday-first", "T=3@N=2@D=1,4,0;", 1, "2024-01-01 00:00:00",
         "rrule(WEEKLY, interval=2, wkst=MO, byweekday=(MO,TH,SU), dtstart=s)", "-"},
        {"every 2 weeks Sunday-first", "T=3@N=2@D=0,3,6;", 0, "2023-12-31 00:00:00",
         "rrule(WEEKLY, interval=2, wkst=SU, byweekday=(SU,WE,SA), dtstart=s)", "-"},
        {"every 3 weeks on Friday at 08:15", "T=3@N=3@D=5@A=29700;", 0, "2024-01-05 08:15:00",
         "rrule(WEEKLY, interval=3, wkst=SU, byweekday=FR, dtstart=s, byhour=8, byminute=15, bysecond=0)", "-"},
        {"monthly on the 1st and 15th", "T=4@N=1@D=0,14;", 0, "2024-01-01 00:00:00",
         "rrule(MONTHLY, bymonthday=(1,15), dtstart=s)", "-"},
        {"monthly on the 31st", "T=4@N=1@D=30;", 0, "2024-01-31 00:00:00", "rrule(MONTHLY, bymonthday=31, dtstart=s)",
         "-"},
        {"monthly on the 29th and 30th", "T=4@N=1@D=28,29;", 0, "2024-01-29 00:00:00",
         "rrule(MONTHLY, bymonthday=(29,30), dtstart=s)", "-"},
        {"every 2 months on the last day", "T=4@N=2@D=-1;", 0, "2024-01-31 00:00:00",
         "rrule(MONTHLY, interval=2, bymonthday=-1, dtstart=s)", "-"},
        {"monthly on the 7th and 3rd last", "T=4@N=1@D=-7,-3;", 0, "2024-01-25 00:00:00",
         "rrule(MONTHLY, bymonthday=(-7,-3), dtstart=s)", "-"},
        {"monthly on the 2nd Tuesday", "T=4@N=1@D=52;", 0, "2024-01-09 00:00:00",
         "rrule(MONTHLY, byweekday=TU(2), dtstart=s)", "-"},
        {"monthly on the 5th Thursday", "T=4@N=1@D=84;", 0, "2024-02-29 00:00:00",
         "rrule(MONTHLY, byweekday=TH(5), dtstart=s)", "-"},
        {"every 3 months on the last Friday", "T=4@N=3@D=95;", 0, "2024-01-26 00:00:00",
         "rrule(MONTHLY, interval=3, byweekday=FR(-1), dtstart=s)", "-"},
        {"monthly on the 1st Sunday and the 15th at 10:00", "T=4@N=1@D=14,40@A=36000;", 0, "2024-01-07 10:00:00",
         "[rrule(MONTHLY, byweekday=SU(1), dtstart=s, byhour=10, byminute=0, bysecond=0), rrule(MONTHLY, "
         "bymonthday=15, dtstart=s, byhour=10, byminute=0, bysecond=0)]",
         "-"},
        {"yearly on 29 February", "T=5@N=1@D=328;", 0, "2024-02-29 00:00:00",
         "rrule(YEARLY, bymonth=2, bymonthday=29, dtstart=s)", "-"},
        {"yearly on the last day of February", "T=5@N=1@D=299;", 0, "2024-02-29 00:00:00",
         "rrule(YEARLY, bymonth=2, bymonthday=-1, dtstart=s)", "-"},
        {"yearly on 3 June and 12 September", "T=5@N=1@D=1102,1711;", 0, "2024-06-03 00:00:00",
         "[rrule(YEARLY, bymonth=6, bymonthday=3, dtstart=s), rrule(YEARLY, bymonth=9, bymonthday=12, dtstart=s)]",
         "-"},
        {"every 2 years on the 1st Monday of June", "T=5@N=2@D=1141;", 0, "2024-06-03 00:00:00",
         "rrule(YEARLY, interval=2, bymonth=6, byweekday=MO(1), dtstart=s)", "-"},
        {"yearly on the last Sunday of October", "T=5@N=1@D=1990;", 0, "2024-10-27 00:00:00",
         "rrule(YEARLY, bymonth=10, byweekday=SU(-1), dtstart=s)", "-"},
        {"every 90 minutes", "T=1@N=5400;", 0, "2024-03-30 23:00:00", "rrule(SECONDLY, interval=5400, dtstart=s)", "-"},
        {"every 7 seconds", "T=1@N=7;", 0, "2024-12-31 23:59:00", "rrule(SECONDLY, interval=7, dtstart=s)", "-"},
        {"daily until a date", "T=2@N=1@A=43200@E=000000000202024000000;", 0, "2024-02-01 12:00:00",
         "rrule(DAILY, dtstart=s, byhour=12, byminute=0, bysecond=0, until=datetime(2024,3,1))", "-"},
        {"weekly until a date", "T=3@N=1@D=2@E=000000000502024000000;", 0, "2024-01-02 00:00:00",
         "rrule(WEEKLY, byweekday=TU, dtstart=s, until=datetime(2024,6,1))", "-"},
        {"daily excluding days", "T=2@N=1@A=32400@X=20240310,2024041020240420;", 0, "2024-03-01 09:00:00",
         "rrule(DAILY, dtstart=s, byhour=9, byminute=0, bysecond=0)",
         "exclude:2024-03-10:2024-03-10 exclude:2024-04-10:2024-04-20"},
        {"daily only on work days", "T=2@N=1@A=32400@W=2;", 0, "2024-01-01 09:00:00",
         "rrule(DAILY, dtstart=s, byhour=9, byminute=0, bysecond=0)", "workdays"},
        {"monthly on the 1st only on work days", "T=4@N=1@D=0@W=2;", 0, "2024-02-01 00:00:00",
         "rrule(MONTHLY, bymonthday=1, dtstart=s)", "workdays"},
        {"every 2 days on work days at two times", "T=2@N=2@A=28800,46800@W=2;", 0, "2024-01-01 08:00:00",
         "rrule(DAILY, interval=2, dtstart=s, byhour=(8,13), byminute=0, bysecond=0)", "workdays"},
        {"weekly on Saturday and Sunday excluding a month", "T=3@N=1@D=0,6@X=2024060120240630;", 0,
         "2024-01-06 00:00:00", "rrule(WEEKLY, byweekday=(SA,SU), dtstart=s)", "exclude:2024-06-01:2024-06-30"},
        {"every 4 days", "T=2@N=4;", 0, "2024-02-27 00:00:00", "rrule(DAILY, interval=4, dtstart=s)", "-"},
        {"every 5 weeks on Wednesday at 23:59:59", "T=3@N=5@D=3@A=86399;", 0, "2024-01-03 23:59:59",
         "rrule(WEEKLY, interval=5, byweekday=WE, dtstart=s, byhour=23, byminute=59, bysecond=59)", "-"},
    };
    // Rules written into the clock's future, so that no exclusion is too old
    // to be kept.
    set_now(2023, 11, 0, 0, 0, 0);
    const std::string dir = wztest::temp_dir();
    const std::string script = dir + "/rrule.py";
    const std::string input = dir + "/rules.txt";
    wztest::write_file(script, C_Script);
    // One line per row in table order. The answers carry no names, so they are matched to the rows
    // by position alone.
    std::string lines;
    for (const Row& row : rows)
        lines += std::string(row.name) + "\t" + row.start + "\t" + row.expr + "\t" + row.filters + "\n";
    wztest::write_file(input, lines);
    // The script has finished before the first row is compared, because run() reads its output to
    // the end.
    std::istringstream results(run("python3 " + script + " " + input));
    // Passed for every row, but only rules with W=2 are limited to work days, matching the
    // script's "workdays" filter.
    const WeekdayConfig config;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        // An ASSERT, because once a line is missing the remaining rows have nothing to be compared
        // with.
        ASSERT_TRUE(std::getline(results, expected));
        // Has to agree with the row's wkst, as it decides which days share a week when the
        // interval is above 1. With Monday first, Sunday 7 January 2024 belongs to the week of the
        // 1st; with Sunday first it would open the next one.
        wzlocale()->set_firstday(row.firstDay);
        WZDateRepeat r = rule(row.rule);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        ASSERT_EQ(std::sscanf(row.start, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se), 6);
        // Text months and days count from 1 and utc() counts from 0, hence the two subtractions.
        const WZDate start = utc(y, mo - 1, d - 1, h, mi, se);
        std::vector<WZDateSlot> made;
        // The limit of 200 must equal the script's. The range has no end, so rules with an end
        // date give shorter lists on both sides.
        r.generate_slots(WZDateSlot(), WZDateSlot(start, WZDateUtils::blank_date(), false), 200, &config, made);
        std::string got;
        // Joined with commas and in the same date format as the script's output.
        for (const WZDateSlot& slot : made)
            got += (got.empty() ? "" : ",") + slot.get_start().to_string("%Y-%m-%d %H:%M:%S");
        // Comparing whole lines checks order and number of dates too, so a missing or an extra
        // date fails as well.
        EXPECT_EQ(got, expected);
    }
}
