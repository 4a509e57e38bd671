#pragma once

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzsrl.h"

#include <memory>

// An owning WZPtrArray<T> of stored objects (T derives from WZObject): one
// member block per element, each made by the class named in its block.
template <class T>
class WZSrlObjectArray : public WZSrl
{
public:
    WZSrlObjectArray(WZPtrArray<T>& bound, int flags)
        : m_array(bound)
        , m_flags(flags)
    {
    }

    bool handle_multiple() const override { return true; }
    int get_nentries() const override { return m_array.size(); }

    int start_read() override
    {
        m_array.clear();
        return WZErrC_ok;
    }

    int read(std::istream& in) override
    {
        std::unique_ptr<WZObject> object;
        const int result = WZ_PASS_ON(WZObject::read_class(in, object, m_flags));
        // A warning passes on with its location but keeps the element.
        if (iswzerr(result))
            return result;
        if (object == nullptr)
            return wzerror(WZErrC_NullPointer, WZ_HERE, "Object read failed.");
        T* element = dynamic_cast<T*>(object.get());
        if (element == nullptr) // not of the array's class: it is not kept
            return wzerror(WZErrC_DynamicCast, WZ_HERE, "Object read failed.");
        m_array.push_back(element);
        object.release(); // the array owns it now
        return WZErrC_ok;
    }

    int write(std::ostream& out, int index) const override
    {
        if (index < 0 || index >= get_nentries())
            return wzerror(WZErrC_ArrayBounds, WZ_HERE, "Array index %d out of bounds %d", index, get_nentries());
        const T* element = m_array[index];
        if (element == nullptr)
            return WZErrC_ok;
        // A warning is passed on with its location but ends nothing: the
        // element was written.
        const int result = WZ_PASS_ON(element->write_class(out, m_flags));
        return iswzerr(result) ? result : WZErrC_ok;
    }

    void dump(std::ostream& out, int indent) const override
    {
        WZDump dump("WZSrlObjectArray", out, indent);
        dump.write_heading("Base Class");
        WZSrl::dump(out, indent + 1);
    }

private:
    WZPtrArray<T>& m_array;
    int m_flags;
};
