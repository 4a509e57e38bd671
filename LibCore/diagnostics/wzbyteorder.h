#pragma once

// Whether a word loaded from memory holds the byte at the lowest address in
// its low byte, answered once for every compiler: g++ and clang say it with
// __BYTE_ORDER__; every target of a compiler that does not (MSVC) is
// little-endian; anything else is taken as high byte first, which only
// sends the word-at-a-time readers their general byte-at-a-time way.
// A constant for ordinary code, so that both branches of an `if` on it
// compile in every build.
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
constexpr bool C_LowByteFirst = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#elif defined(_MSC_VER)
constexpr bool C_LowByteFirst = true;
#else
constexpr bool C_LowByteFirst = false;
#endif
