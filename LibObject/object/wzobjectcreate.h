#pragma once

#include "LibCore/error/wzerror.h"

class WZObject;

// The body of a stored class's `create_wzobject`: a new default T without a
// source, a copy of a source of class T, otherwise the error "Dynamic cast to
// <className> failed." with out untouched.
template <class T>
int wzobject_create(WZObject*& out, const WZObject* source, const char* className)
{
    if (source == nullptr) {
        out = new T();
        return WZErrC_ok;
    }
    const T* typed = dynamic_cast<const T*>(source);
    if (typed == nullptr)
        return wzerror(WZErrC_DynamicCast, wzlocation(__FILE__, __LINE__), "Dynamic cast to %s failed.", className);
    out = new T(*typed);
    return WZErrC_ok;
}
