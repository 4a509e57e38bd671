// Stored classes used by the object-model tests.
#pragma once

#include "LibCore/error/wzerror.h"
#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/ptrarray/wzptrarrayindex.h"
#include "LibObject/object/wzid.h"
#include "LibObject/object/wzobject.h"
#include "LibObject/object/wzsrl.h"
#include "LibObject/object/wzsrlobjectarray.h"
#include "LibObject/object/wzsrlstringmaparray.h"
#include "LibObject/object/wzsrlvaluearray.h"
#include "LibObject/object/wzsrlvaluevector.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// A class with one member of every kind the serialiser binds.
class TstItem : public WZObject
{
public:
    // The scalar members have no initialisers, so set_defaults in the body gives them their first
    // values. It is passed false because WZObject's own constructor has already run.
    TstItem()
        : m_children(true)
        , m_lines(true)
        , m_texts(true)
        , m_map(true)
        , m_values(true)
    {
        set_defaults(false);
    }
    // Runs the default constructor first, so that the arrays are built with their true flag, then
    // leaves the copying to operator=. A new member needs no line here.
    TstItem(const TstItem& other)
        : TstItem()
    {
        *this = other;
    }
    TstItem& operator=(const TstItem& other)
    {
        if (this == &other)
            return *this;
        // A member added to the class belongs here, in operator==, in set_defaults and in
        // serialise; left out of one of them, it is lost there without a compile error.
        WZObject::operator=(other);
        m_count = other.m_count;
        m_limit = other.m_limit;
        m_ratio = other.m_ratio;
        m_flag = other.m_flag;
        m_state = other.m_state;
        m_name = other.m_name;
        m_note = other.m_note;
        m_ref = other.m_ref;
        m_numbers = other.m_numbers;
        m_links = other.m_links;
        m_words = other.m_words;
        m_children = other.m_children;
        m_lines = other.m_lines;
        m_texts = other.m_texts;
        m_map = other.m_map;
        m_values = other.m_values;
        return *this;
    }
    bool operator==(const TstItem& other) const
    {
        // The ratio is compared exactly, so an object whose m_ratio is NaN is unequal even to
        // itself.
        return WZObject::operator==(other) && m_count == other.m_count && m_limit == other.m_limit
               && m_ratio == other.m_ratio && m_flag == other.m_flag && m_state == other.m_state
               && m_name == other.m_name && m_note == other.m_note && m_ref == other.m_ref
               && m_numbers == other.m_numbers && m_links == other.m_links && m_words == other.m_words
               && m_children == other.m_children && m_lines == other.m_lines && m_texts == other.m_texts
               && m_map == other.m_map && m_values == other.m_values;
    }
    void set_defaults(bool base)
    {
        // Only a caller that passes true has the WZObject part reset as well.
        if (base)
            WZObject::set_defaults(true);
        m_count = 0;
        // serialise hands the same -1 to WZSrlValue for this member, and the same 'N' for m_state;
        // change both places together.
        m_limit = -1;
        m_ratio = 0.0;
        m_flag = false;
        m_state = 'N';
        m_name.clear();
        m_note.clear();
        m_ref.set_defaults(true);
        m_numbers.clear();
        m_links.clear();
        m_words.clear();
        m_children.clear();
        m_lines.clear();
        m_texts.clear();
        m_map.clear();
        m_values.clear();
        register_wzobject();
    }
    void register_wzobject() override { register_objectname("TstItem", create_wzobject); }

    // Without a source it makes a default object, with one a copy of it. The object comes from
    // new, so whoever receives it has to delete it.
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        if (source == nullptr) {
            out = new TstItem();
            return WZErrC_ok;
        }
        // A class derived from TstItem would pass this cast too, and be copied as a plain TstItem.
        const TstItem* item = dynamic_cast<const TstItem*>(source);
        // On this path out keeps the value the caller gave it.
        if (item == nullptr)
            return wzerror(WZErrC_DynamicCast, wzlocation(__FILE__, __LINE__), "%s", "Dynamic cast to TstItem failed.");
        out = new TstItem(*item);
        return WZErrC_ok;
    }

    // One list of steps serves reading and writing: both stream pointers are handed to each step,
    // so a tag cannot differ between the two directions.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        int r = WZErrC_ok;
        // Keeps the first result that iswzwarn flags and lets the later steps run: after ok,
        // warning A, warning B the method returns A. Results that are not flagged are dropped.
        auto step = [&](int result) {
            if (iswzwarn(result) && !iswzwarn(r))
                r = result;
        };
        step(serialise_value(in, out, prefix, "N", WZSrlValue<int>(m_count)));
        step(serialise_value(in, out, prefix, "L", WZSrlValue<int>(m_limit, -1)));
        step(serialise_value(in, out, prefix, "R", WZSrlValue<double>(m_ratio)));
        step(serialise_value(in, out, prefix, "F", WZSrlValue<bool>(m_flag)));
        step(serialise_value(in, out, prefix, "S", WZSrlValue<char>(m_state, 'N')));
        step(serialise_string(in, out, prefix, "Name", m_name, false));
        step(serialise_string(in, out, prefix, "Note", m_note, true));
        step(serialise_value(in, out, prefix, "Ref", WZSrlValue<WZId>(m_ref)));
        step(serialise_value(in, out, prefix, "Num", WZSrlValueVector<int>(m_numbers)));
        step(serialise_value(in, out, prefix, "Link", WZSrlValueVector<WZId>(m_links)));
        step(serialise_string_vector(in, out, prefix, "W", m_words));
        // The children are TstItem objects themselves, so records nest, and the caller's flags go
        // down with them.
        step(serialise_object(in, out, prefix, "C", WZSrlObjectArray<TstItem>(m_children, flags)));
        step(serialise_string_array(in, out, prefix, "T", m_texts));
        step(serialise_value(in, out, prefix, "M", WZSrlStringMapArray(m_map, true)));
        step(serialise_value(in, out, prefix, "V", WZSrlValueArray<double>(m_values)));
        // The lines go through without prefix or tag, unlike the members above, so nothing in the
        // text names this member.
        step(serialise_data(in, out, m_lines));
        // The base part has a prefix of its own, not the one passed in.
        step(WZObject::serialise(in, out, "WZObject", flags));
        return r;
    }

    int m_count;
    int m_limit;
    double m_ratio;
    bool m_flag;
    char m_state;
    std::string m_name;
    std::string m_note;
    WZId m_ref;
    std::vector<int> m_numbers;
    std::vector<WZId> m_links;
    std::vector<std::string> m_words;
    WZPtrArray<TstItem> m_children;
    WZPtrArray<std::string> m_lines;
    WZPtrArray<std::string> m_texts;
    WZPtrArrayIndex<std::string, std::string> m_map;
    WZPtrArray<double> m_values;
};

// A second registered class with one member, stored under a base prefix.
class TstOther : public WZObject
{
public:
    TstOther() { set_defaults(false); }
    // Takes over the base part and the value only; m_prefix and m_fallback start from their
    // initialisers, "Base" and false, whatever the source holds.
    TstOther(const TstOther& other)
        : WZObject(other)
        , m_value(other.m_value)
    {
    }
    // Leaves m_prefix and m_fallback alone: they steer how the value is stored and are not part of
    // it.
    void set_defaults(bool base)
    {
        if (base)
            WZObject::set_defaults(true);
        m_value = 0;
        register_wzobject();
    }
    void register_wzobject() override { register_objectname("TstOther", create_wzobject); }
    static int create_wzobject(WZObject*& out, const WZObject* source)
    {
        if (source == nullptr) {
            out = new TstOther();
            return WZErrC_ok;
        }
        const TstOther* other = dynamic_cast<const TstOther*>(source);
        if (other == nullptr)
            return wzerror(WZErrC_DynamicCast, wzlocation(__FILE__, __LINE__), "%s",
                           "Dynamic cast to TstOther failed.");
        out = new TstOther(*other);
        return WZErrC_ok;
    }
    // The prefix passed in is ignored in favour of m_prefix: with "Base" and a value of 4 the line
    // reads !Base+V!4.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override
    {
        (void)prefix;
        int r = serialise_value(in, out, m_prefix, "V", WZSrlValue<int>(m_value), m_fallback);
        // Unlike TstItem, this stops at the first flagged result, and the base part is then not
        // serialised.
        if (iswzwarn(r))
            return r;
        return WZObject::serialise(in, out, "WZObject", flags);
    }

    int m_value;
    std::string m_prefix = "Base";
    bool m_fallback = false;
};

// Clears the pending errors that a test raised, and gives the message of a thrown error.
class ObjTest : public ::testing::Test
{
protected:
    // The error record is not part of the fixture, so what one test raised would otherwise still
    // be there for the next.
    void TearDown() override { get_wzerror()->clear_all(); }

    // The message of the record f throws; what f returns is not looked at.
    template <class F>
    static std::string thrown_message(F f)
    {
        try {
            f();
        } catch (WZErrDetails& details) {
            // Only WZErrDetails is caught; an exception of another type passes on to the test
            // framework.
            return details.get_details(WZErrAspectSystem);
        }
        return "<nothing thrown>";
    }

    static std::string write_text(const WZObject& object)
    {
        std::ostringstream out;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. After a failure the text written so far is still returned.
        EXPECT_EQ(WZErrC_ok, object.write_class(out, 0));
        return out.str();
    }

    // The caller owns the object returned. The result is null when nothing was read or the object
    // is not a T.
    template <class T>
    static T* read_text(const std::string& text)
    {
        std::istringstream in(text);
        WZObject* object = nullptr;
        const int result = WZObject::read_class(in, object, 0);
        EXPECT_EQ(WZErrC_ok, result);
        T* typed = dynamic_cast<T*>(object);
        // An object of another class would leak here, as the caller only gets null; if nothing was
        // read, deleting null does nothing.
        if (typed == nullptr)
            delete object;
        return typed;
    }
};

// For tests that feed the readers thousands of damaged texts: the errors
// they raise are not printed.
class QuietObjTest : public ObjTest
{
protected:
    void SetUp() override
    {
        get_wzerror()->set_stream(nullptr, WZErrSeverityWarning);
        get_wzerror()->set_stream(nullptr, WZErrSeverityError);
    }
    // The streams were set on the shared error record, so they have to be put back for later
    // tests. They go to std::cerr, not to whatever was set before SetUp.
    void TearDown() override
    {
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityWarning);
        get_wzerror()->set_stream(&std::cerr, WZErrSeverityError);
        ObjTest::TearDown();
    }
};
