#pragma once

#include <ostream>

// Mix-in whose on_error ends the Qt event loop with an error value.
class WZErrorBase
{
public:
    WZErrorBase() = default;
    WZErrorBase(const WZErrorBase&) = default;
    WZErrorBase& operator=(const WZErrorBase&) = default;
    virtual ~WZErrorBase();

    // A negative value exits with the newest pending error's value.
    int on_error(int value);

    virtual std::ostream& dump(std::ostream& os, int indent) const;
};

std::ostream& operator<<(std::ostream& os, const WZErrorBase& base);
