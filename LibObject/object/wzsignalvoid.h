#pragma once

#include "LibObject/object/wzsignal.h"

// A signal whose slots are called without an argument.
class WZSignalVoid : public WZSignal
{
public:
    void dump(std::ostream& out, int indent) const override;
};
