// The free-text date reader: the input is what a user types into a date
// field, read on a fixed base date as the date fields read it, then shown
// in the formats the program uses. Rule: the date read has a stored form
// that reads back to the same date.
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/date/wzdateexp.h"
#include "LibDate/date/wzdateparser.h"
#include "tests/fuzz/fuzzsupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::string text = wzfuzz::text_of(data, size);
    // Saturday 12 December 2026, 09:00 UTC.
    const WZDate base(2026, 11, 11, 9, 0, 0, 0, WZDate::C_GMT);
    try {
        const WZDateExp exp = WZDateParser::parse_date(text);
        exp.to_string();
        const WZDate applied = exp.apply(base, nullptr);
        wzfuzz::check_stored_form(applied, text);

        WZDate typed;
        typed.from_string(text, nullptr, &base);
        wzfuzz::check_stored_form(typed, text);
        for (const char* format : {"", "%c", "%A %e %B %Y %H:%M:%S %z", "%j %U %W %u %s"})
            typed.to_string(format);
    } catch (WZErrDetails&) {
    }
    wzfuzz::clear_errors();
    return 0;
}
