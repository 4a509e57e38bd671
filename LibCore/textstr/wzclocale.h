#pragma once

#include <clocale>

// For the life of the guard, the C library's number conversions of this
// thread (the printf and strtod families) use the "C" locale, whatever
// locale the process has: Qt's application object takes the user's locale
// from the environment, and a library may set it again after the program
// has put LC_NUMERIC back to "C". Stored and parsed numbers always have a
// point and no grouping; the locale's separators are applied for display
// only (WZLocale). Guards nest.
class WZCLocale
{
public:
    WZCLocale();
    ~WZCLocale();
    WZCLocale(const WZCLocale&) = delete;
    WZCLocale& operator=(const WZCLocale&) = delete;

private:
    locale_t m_previous;
};
