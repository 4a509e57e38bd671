#pragma once

// Whether this build checks memory with AddressSanitizer, answered once for
// every compiler: g++ defines __SANITIZE_ADDRESS__, clang answers only
// __has_feature(address_sanitizer) (clang 14 does not define the macro).
//   WZ_ADDRESS_SANITIZER  1 or 0, for the preprocessor: only code that calls
//                         the sanitizer's own interface, which links only in
//                         a sanitizer build, is left out with it.
//   C_AddressSanitizer    the same answer for ordinary code, so that both
//                         branches compile in every build.
#if defined(__SANITIZE_ADDRESS__)
#define WZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WZ_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef WZ_ADDRESS_SANITIZER
#define WZ_ADDRESS_SANITIZER 0
#endif

constexpr bool C_AddressSanitizer = WZ_ADDRESS_SANITIZER != 0;
