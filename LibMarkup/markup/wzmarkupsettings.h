#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibCore/ptrarray/wzsingleton.h"

#include <map>
#include <ostream>
#include <string>

class WZDump;
class WZMarkupElement;
class WZMarkupPage;

// The process-wide register of named default styles for markup documents:
// base styles (the five attributes of a piece) and page styles (a whole
// page). One of each kind is current; pieces built with the default style
// copy the current base style when they are made. Both lists start with a
// style named cSystem with every attribute, the title and the body empty,
// and never lose it.
//
// Adding a style under a name already bound rebinds the name: the style it
// named before stays in the list (still owned), so the current style, which
// points into the list, stays valid.
class WZMarkupSettings : public WZSingleton<WZMarkupSettings>
{
public:
    // The name of the built-in styles.
    static const std::string cSystem;
    // What use_base and use_page return for an unknown name: a plain status
    // number, not an error value.
    static const int C_NotFound = 10;

    WZMarkupSettings();
    // A copy of every style under the same names; the first style of each
    // kind is current in the copy.
    WZMarkupSettings(const WZMarkupSettings& other);
    ~WZMarkupSettings() override;

    // As the copy. A name bound to a style missing from the source's list
    // raises WZErrC_MapCorrupt.
    WZMarkupSettings& operator=(const WZMarkupSettings& other);
    // The lists are as long and their styles equal pair by pair; names and
    // current styles are not compared.
    bool operator==(const WZMarkupSettings& other) const;

    // Back to the built-in styles alone, both current. The flag has no
    // effect.
    void set_defaults(bool withBase = true);

    // Makes the style bound to name current and returns WZErrC_ok; for an
    // unknown name makes the first style current and returns C_NotFound,
    // raising nothing.
    int use_base(const std::string& name);
    int use_page(const std::string& name);
    // The settings own style from now on and bind name to it; the current
    // style does not change. A null style raises the assertion error
    // (thrown) and nothing changes.
    void add_base(WZMarkupElement* style, const std::string& name);
    void add_page(WZMarkupPage* style, const std::string& name);

    // Gives piece the five attributes of the current base style.
    void default_base(WZMarkupElement& piece) const;
    // Makes page a copy of the current page style (attributes, title and
    // clones of its body).
    void default_page(WZMarkupPage& page) const;

    virtual std::ostream& dump(std::ostream& os, int indent) const;

private:
    // One kind of style: the owned styles in the order added, their names
    // and the current one.
    template <typename T>
    struct Styles
    {
        WZPtrArray<T> list;
        std::map<std::string, T*> names;
        T* current = nullptr;

        void reset(T* builtIn);
        int use(const std::string& name);
        void add(T* style, const std::string& name);
        void assign(const Styles& other);
        std::string name_of(const T* style) const;
        void dump(WZDump& d, const std::string& entry) const;
    };

    Styles<WZMarkupElement> m_base;
    Styles<WZMarkupPage> m_page;
};

// The register, made on first use (the first piece built with the default
// style makes it) and deleted at the end of the process.
WZMarkupSettings* wzmarkupsettings();

// Writes nothing.
std::ostream& operator<<(std::ostream& os, const WZMarkupSettings& settings);
