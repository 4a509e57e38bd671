/*
 * Maps an array to repeated field lines: start_read empties the array, each read then appends one
 * element, and write puts out the element at one index. The adaptor holds a reference, so the
 * array must outlive it.
 */
#pragma once

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibObject/object/wzsrl.h"

// An owning WZPtrArray<T> of values: one field line per element. Every
// matching line adds an element, whether its text parses or not.
template <class T>
class WZSrlValueArray : public WZSrl
{
public:
    explicit WZSrlValueArray(WZPtrArray<T>& bound)
        : m_array(bound)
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
        // The array takes ownership before the text is parsed, so a failed parse still leaves an
        // element, holding what new T() and the extraction gave.
        T* element = new T();
        m_array.push_back(element);
        in >> *element;
        return WZErrC_ok;
    }

    int write(std::ostream& out, int index) const override
    {
        if (index < 0 || index >= get_nentries())
            return wzerror(WZErrC_ArrayBounds, wzlocation(__FILE__, __LINE__), "Index %d out of range %d", index,
                           get_nentries());
        // A null element writes no text and still succeeds.
        if (const T* element = m_array[index])
            out << *element;
        return WZErrC_ok;
    }

    void dump(std::ostream& out, int indent) const override
    {
        WZDump dump("WZSrlValueArray", out, indent);
        dump.write_heading("Base Class");
        WZSrl::dump(out, indent + 1);
    }

private:
    WZPtrArray<T>& m_array;
};
