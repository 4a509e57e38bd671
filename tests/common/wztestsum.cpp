/*
 * Cuts the sum, count and promise out of a copy of the text; resealing starts from that stripped
 * copy.
 */
#include "tests/common/wztestsum.h"

#include "LibDatabase/db/wzdbtextsum.h"

namespace wztest {

std::string resummed(const std::string& text)
{
    std::string plain = unsummed(text);
    WZDBTextSum::seal(plain);
    return plain;
}

std::string unsummed(const std::string& text)
{
    std::string plain = text;
    size_t begin = 0;
    size_t end = 0;
    if (WZDBTextSum::locate(plain, /*whole=*/true, begin, end))
        plain.erase(begin, end - begin);
    long count = 0;
    // Searched afresh in the already shortened text, since offsets found before an erase no longer
    // fit.
    if (WZDBTextSum::locate_count(plain, begin, end, count))
        plain.erase(begin, end - begin);
    if (WZDBTextSum::locate_promise(plain, begin, end))
        plain.erase(begin, end - begin);
    return plain;
}

} // namespace wztest
