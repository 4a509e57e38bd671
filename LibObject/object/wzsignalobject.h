#pragma once

#include "LibObject/object/wzsignal.h"

// A signal whose slots are called with a WZObject pointer.
class WZSignalObject : public WZSignal
{
public:
    void dump(std::ostream& out, int indent) const override;
};
