#include "LibCore/textstr/wzcopy.h"

#include <cstring>

char* wz_copy_string(const char* source, char** slot, int release)
{
    if (slot != nullptr && release != 0) {
        delete[] *slot;
        *slot = nullptr;
    }
    const std::size_t length = source != nullptr ? std::strlen(source) : 0;
    char* copy = new char[length + 1];
    if (length > 0)
        std::memcpy(copy, source, length);
    copy[length] = '\0';
    if (slot != nullptr)
        *slot = copy;
    return copy;
}
