// C_LowByteFirst: the compile-time byte order agrees with how this machine
// lays a word out in memory.
#include "LibCore/diagnostics/wzbyteorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(WZByteOrder, TheConstantAgreesWithAWordLaidOutInMemory)
{
    const uint32_t word = 0x01020304u;
    unsigned char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    EXPECT_EQ(C_LowByteFirst, bytes[0] == 0x04u);
}
