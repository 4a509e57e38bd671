// The object text reader: every block of the input is read as a class of the
// program (any registered class, the document's own included) or as the
// object-model tests' class that has a member of every kind, going on after
// a block that fails, as a database load would. Rule: an object that reads
// writes a text that reads back and writes the same text again, unless it
// held one of its fields twice: the format keeps the repeat as a kept entry
// (written after the fields, so it is read in the first one's place next
// time), and a document refuses such a record at load.
#include "LibCore/error/wzerror.h"
#include "LibObject/object/wzobject.h"
#include "tests/LibObject/objtestclasses.h"
#include "tests/fuzz/fuzzsupport.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

// The text written by the object, or by its copy read back from that text.
std::string written(const WZObject& object)
{
    std::string text;
    (void)object.object_to_string(text, 0); // a writer that fails gives a text that differs
    return text;
}

void check_round_trip(const WZObject& object)
{
    const std::string first = written(object);
    // Read from a stream as a database load reads it (a string read would
    // stop at a zero byte).
    std::istringstream in(first);
    WZObject* again = nullptr;
    int result = WZErrC_ok;
    try {
        result = WZObject::read_class(in, again, 0);
    } catch (WZErrDetails& details) {
        delete again;
        wzfuzz::fail("the written text of an object does not read back",
                     details.get_details(WZErrAspectSystem) + "\n" + first);
    }
    std::unique_ptr<WZObject> owner(again);
    if (result != WZErrC_ok || again == nullptr)
        wzfuzz::fail("the written text of an object does not read back", first);
    const std::string second = written(*again);
    if (second != first)
        wzfuzz::fail("an object read back from its text writes another text", first + "--- then ---\n" + second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    // Classes register themselves when the first object is made.
    static const TstItem s_item;
    static const TstOther s_other;
    std::istringstream in(wzfuzz::text_of(data, size));
    // Each read consumes at least one line, so the size bounds the loop.
    bool ended = false;
    for (size_t guard = 0; guard <= size + 1 && !ended; ++guard) {
        WZObject* object = nullptr;
        int result = WZErrC_ok;
        try {
            result = WZObject::read_class(in, object, 0);
        } catch (WZErrDetails&) {
            delete object;
            wzfuzz::clear_errors();
            continue;
        }
        std::unique_ptr<WZObject> owner(object);
        ended = result == WZErrC_okEndOfFile;
        if (ended)
            continue;
        if (iswzwarn(result) || object == nullptr) {
            wzfuzz::clear_errors();
            continue;
        }
        if (object->repeated_field(0).empty())
            check_round_trip(*object);
    }
    if (!ended)
        wzfuzz::fail("the reader does not advance", wzfuzz::text_of(data, size));
    wzfuzz::clear_errors();
    return 0;
}
