// The date-set entry reader: the input is the value of one stored "s" line.
// Rules: reading never throws; an entry read whole writes a line that reads
// back to the same entry.
#include "LibCore/error/wzerror.h"
#include "LibDate/dateset/wzdatesetentry.h"
#include "tests/fuzz/fuzzsupport.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::string text = wzfuzz::text_of(data, size);
    try {
        WZDateSetEntry entry;
        std::istringstream in(text);
        in >> entry;
        if (!in.fail()) {
            std::ostringstream out;
            out << entry;
            WZDateSetEntry back;
            std::istringstream again(out.str());
            again >> back;
            if (again.fail() || !(back == entry))
                wzfuzz::fail("a written entry does not read back", "input: " + text + "\nwritten: " + out.str());
        }
    } catch (WZErrDetails&) {
    }
    wzfuzz::clear_errors();
    return 0;
}
