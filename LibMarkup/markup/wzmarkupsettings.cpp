/*
 * Keeps two registers of named styles, one for base attributes and one for whole pages, both run
 * by the same Styles template. In each, the list owns the styles, while the name map and the
 * current pointer only point into that list, so all three have to change together. New pieces and
 * pages fetch their look through default_base and default_page, which copy the current style. The
 * single settings object is made when wzmarkupsettings finds none registered.
 */
#include "LibMarkup/markup/wzmarkupsettings.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibMarkup/markup/wzmarkuppage.h"

#include <sstream>

const std::string WZMarkupSettings::cSystem = "SystemDefault";

template <typename T>
void WZMarkupSettings::Styles<T>::reset(T* builtIn)
{
    // Clearing the list deletes the old styles, so the names and the current pointer are stale
    // until the lines below replace them.
    list.clear();
    names.clear();
    list.push_back(builtIn);
    names[cSystem] = builtIn;
    current = builtIn;
}

template <typename T>
int WZMarkupSettings::Styles<T>::use(const std::string& name)
{
    const auto found = names.find(name);
    if (found != names.end()) {
        current = found->second;
        return WZErrC_ok;
    }
    // An unknown name does not keep the previous choice: if a style "A" was current, the first
    // one, placed there by reset, takes over.
    current = list[0];
    return C_NotFound;
}

template <typename T>
void WZMarkupSettings::Styles<T>::add(T* style, const std::string& name)
{
    (void)WZ_PASS_ON((list.push_back(style), WZErrC_ok));
    // The name is bound only after the list has taken the style, so the map does not point to a
    // style that nobody owns.
    if (style != nullptr) // the refusal may return instead of throwing
        names[name] = style;
}

// Copies the styles and then rebuilds the names, because the source's map points to the source's
// own styles. Each pointer is looked up in the source list and its index used in the new list: a
// name bound to other.list[2] ends up bound to list[2].
template <typename T>
void WZMarkupSettings::Styles<T>::assign(const Styles& other)
{
    list = other.list;
    names.clear();
    // The source's current style is not carried over; the copy starts with its first style.
    current = list.empty() ? nullptr : list[0];
    for (const auto& entry : other.names) {
        int index = -1;
        for (int i = 0; i < other.list.size() && index < 0; ++i) {
            if (other.list[i] == entry.second)
                index = i;
        }
        if (index < 0) {
            // Names later in the map's order stay unbound after this, though the styles are
            // already copied.
            wzerror(WZErrC_MapCorrupt, wzlocation(__FILE__, __LINE__), "%s", "Corrupt map.");
            return;
        }
        names[entry.first] = list[index];
    }
}

template <typename T>
std::string WZMarkupSettings::Styles<T>::name_of(const T* style) const
{
    // Searches by pointer, not by equal content, so two styles that look alike still get their own
    // names.
    for (const auto& entry : names) {
        if (entry.second == style)
            return entry.first;
    }
    return std::string(); // a style whose name was bound to a later one
}

template <typename T>
void WZMarkupSettings::Styles<T>::dump(WZDump& d, const std::string& entry) const
{
    for (int i = 0; i < list.size(); ++i) {
        std::ostringstream style;
        // The style is dumped into a text of its own first, so that its name can be put in front
        // within a single entry.
        list[i]->dump(style, 0);
        d.add_entry(entry, name_of(list[i]) + "=" + style.str(), i);
    }
    if (current == nullptr) {
        d.add_entry("_current" + entry, "NULL");
        return;
    }
    d.write_heading("_current" + entry);
    current->dump(d.get_stream(), d.get_indent() + 1);
}

WZMarkupSettings::WZMarkupSettings()
{
    set_defaults(false);
}

WZMarkupSettings::WZMarkupSettings(const WZMarkupSettings& other)
    : WZSingleton<WZMarkupSettings>()
{
    set_defaults(false);
    *this = other;
}

WZMarkupSettings::~WZMarkupSettings() = default;

WZMarkupSettings& WZMarkupSettings::operator=(const WZMarkupSettings& other)
{
    // Styles::assign clears its names before it reads the source's, so assigning the settings to
    // themselves would lose the names.
    if (this == &other)
        return *this;
    m_base.assign(other.m_base);
    m_page.assign(other.m_page);
    return *this;
}

bool WZMarkupSettings::operator==(const WZMarkupSettings& other) const
{
    // Equal lengths are checked first because the loops below index both lists with the same i.
    if (m_base.list.size() != other.m_base.list.size() || m_page.list.size() != other.m_page.list.size())
        return false;
    for (int i = 0; i < m_base.list.size(); ++i) {
        if (!(*m_base.list[i] == *other.m_base.list[i]))
            return false;
    }
    for (int i = 0; i < m_page.list.size(); ++i) {
        if (!(*m_page.list[i] == *other.m_page.list[i]))
            return false;
    }
    return true;
}

void WZMarkupSettings::set_defaults(bool)
{
    // Built without the default style, so that making them never asks for
    // the settings being made.
    m_base.reset(new WZMarkupElement(false));
    m_page.reset(new WZMarkupPage(false));
}

int WZMarkupSettings::use_base(const std::string& name)
{
    return m_base.use(name);
}

int WZMarkupSettings::use_page(const std::string& name)
{
    return m_page.use(name);
}

void WZMarkupSettings::add_base(WZMarkupElement* style, const std::string& name)
{
    m_base.add(style, name);
}

void WZMarkupSettings::add_page(WZMarkupPage* style, const std::string& name)
{
    m_page.add(style, name);
}

void WZMarkupSettings::default_base(WZMarkupElement& piece) const
{
    // Only the five attributes are written, whatever class piece has, so an image keeps its name
    // and a paragraph its pieces.
    if (m_base.current != nullptr)
        piece.WZMarkupElement::operator=(*m_base.current);
}

void WZMarkupSettings::default_page(WZMarkupPage& page) const
{
    if (m_page.current != nullptr)
        page = *m_page.current;
}

std::ostream& WZMarkupSettings::dump(std::ostream& os, int indent) const
{
    WZDump d("WZMarkupSettings", os, indent);
    m_base.dump(d, "_base");
    m_page.dump(d, "_page");
    return os;
}

WZMarkupSettings* wzmarkupsettings()
{
    WZMarkupSettings* settings = WZMarkupSettings::get_instance();
    if (settings == nullptr) {
        // The object is registered only after its constructor has finished. A call to this
        // function from inside that constructor would find nothing registered and start building
        // another one, so the constructor must not create pieces with the default style.
        WZMarkupSettings::register_instance(new WZMarkupSettings(), true);
        settings = WZMarkupSettings::get_instance();
    }
    return settings;
}

std::ostream& operator<<(std::ostream& os, const WZMarkupSettings&)
{
    return os;
}
