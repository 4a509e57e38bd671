// The stored date reader: the input is the value of a stored date field
// (fixed-width digits, a time_t, or a quoted expression). Rules: the string
// reader and the stream reader read the same date, and its stored form reads
// back to it.
#include "LibCore/error/wzerror.h"
#include "LibDate/date/wzdate.h"
#include "tests/fuzz/fuzzsupport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::string text = wzfuzz::text_of(data, size);
    try {
        WZDate fromString(WZDate::C_Blank);
        wzdate_parse_stored(text, fromString);
        WZDate fromStream(WZDate::C_Blank);
        std::istringstream in(text);
        in >> fromStream;
        if (wzdate_stored_text(fromString) != wzdate_stored_text(fromStream))
            wzfuzz::fail("the string and the stream reader of stored dates disagree",
                         "input: " + text + "\nstring: " + wzdate_stored_text(fromString)
                             + "\nstream: " + wzdate_stored_text(fromStream));
        wzfuzz::check_stored_form(fromString, text);
    } catch (WZErrDetails&) {
    }
    wzfuzz::clear_errors();
    return 0;
}
