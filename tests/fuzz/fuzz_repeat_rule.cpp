// The recurrence-rule reader: the input is a rule's stored text. Rules: a
// damaged text gives a warning at most; what was read writes a text that
// reads back to the same text; a next date is later than its start or none.
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibDate/date/wzdate.h"
#include "LibDate/dateset/wzdaterepeat.h"
#include "tests/fuzz/fuzzsupport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::string text = wzfuzz::text_of(data, size);
    try {
        WZDateRepeat rule;
        if (iswzerr(rule.from_string(text)))
            wzfuzz::fail("a rule text raised an error", "input: " + text);
        const std::string written = rule.to_string();
        WZDateRepeat back;
        if (back.from_string(written) != WZErrC_ok || back.to_string() != written)
            wzfuzz::fail("a written rule does not read back",
                         "input: " + text + "\nwritten: " + written + "\nback: " + back.to_string());
        WZDate from(2024, 2, 14, 10, 30, 0, 0, WZDate::C_GMT);
        for (int step = 0; step < 3; ++step) {
            const WZDate next = rule.next_date(from, nullptr);
            if (!next.is_ok())
                break;
            if (!(next > from))
                wzfuzz::fail("a next date is not later than its start", "input: " + text);
            from = next;
        }
        rule.to_natural(nullptr);
    } catch (WZErrDetails&) {
        wzfuzz::fail("a rule text threw an error record", "input: " + text);
    }
    wzfuzz::clear_errors();
    return 0;
}
