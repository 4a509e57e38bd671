#include "LibCore/textstr/wzcopy.h"

#include <cstring>

char* wz_copy_string(const char* source, char** slot, int release)
{
    // The copy is made before the old array is released, so a caller may pass
    // the array held in its own slot as the source.
    const std::size_t length = source != nullptr ? std::strlen(source) : 0;
    char* copy = new char[length + 1];
    if (length > 0)
        std::memcpy(copy, source, length);
    copy[length] = '\0';
    if (slot != nullptr) {
        if (release != 0)
            delete[] * slot;
        *slot = copy;
    }
    return copy;
}
