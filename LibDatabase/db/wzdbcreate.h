#pragma once

#include "LibCore/error/wzerror.h"

class WZObject;

// The class registry's create function of a stored class T: a new default
// object without a source, a copy of a source of class T, otherwise the
// error "Dynamic cast to <class> failed." with out untouched.
template <class T>
int wzdb_create(WZObject*& out, const WZObject* source, const char* className)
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

// Runs the steps of a serialise: a warning or worse from a step gets the
// caller's location appended and is returned; a thrown error record gets
// the location appended and is thrown on.
template <class Steps>
int wzdb_serialise_steps(const char* file, int line, Steps&& steps)
{
    try {
        if (iswzwarn(steps())) {
            wzsysinfo_append(wzlocation(file, line), "");
            return wzerrorvalue();
        }
    } catch (WZErrDetails&) {
        wzsysinfo_append(wzlocation(file, line), "");
        throw WZErrDetails(*get_wzerror()->error_details());
    }
    return WZErrC_ok;
}
