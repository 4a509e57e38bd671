#pragma once

#include "LibObject/object/wzsignal.h"

// A signal whose slots are called with an int.
class WZSignalInt : public WZSignal
{
public:
    void dump(std::ostream& out, int indent) const override;
};
