/*
 * Stores parameters in one flat array behind a private struct and reaches them by name or by
 * position. Values arrive through set_value, which looks up the name and passes the value to that
 * parameter; assign_values then runs the parameters' own assignment step. Lookup is a linear
 * search in the order of adding.
 */
#include "LibCore/param/wzparamset.h"

#include "LibCore/diagnostics/wzdump.h"

#include <sstream>

struct WZParamSet::Impl
{
    WZPtrArray<WZParamBase> m_param{true};
};

// Each constructor allocates the struct, so the other methods use impl without a null test.
WZParamSet::WZParamSet()
    : impl(new Impl)
{
}

WZParamSet::WZParamSet(const WZParamSet& other)
    : impl(new Impl)
{
    *this = other;
}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
WZParamSet::~WZParamSet() = default;

void WZParamSet::set_defaults(bool)
{
    // Empties the set: the parameters themselves go, not just their values. Pointers obtained from
    // the lookups must not be used afterwards.
    impl->m_param.clear();
}

WZParamSet& WZParamSet::operator=(const WZParamSet& other)
{
    if (this == &other)
        return *this;
    // Parameters are held as plain WZParamBase copies; the array's own
    // assignment copies each element as that type.
    impl->m_param = other.impl->m_param;
    return *this;
}

bool WZParamSet::operator==(const WZParamSet& other) const
{
    return impl->m_param == other.impl->m_param;
}

std::ostream& WZParamSet::dump(std::ostream& os, int indent) const
{
    WZDump d("WZParamSet", os, indent);
    for (int i = 0; i < impl->m_param.size(); ++i) {
        std::ostringstream text;
        // An empty slot still gets an entry, with empty text, so the printed indexes match the
        // array.
        if (impl->m_param[i])
            impl->m_param[i]->dump(text, 0);
        d.add_entry("impl->m_param", text.str(), i);
    }
    d.write();
    return os;
}

std::ostream& operator<<(std::ostream& os, const WZParamSet& set)
{
    return set.dump(os, 0);
}

void WZParamSet::add_parameter(const WZParamBase& param)
{
    // An empty name counts like any other, so a second nameless parameter is dropped too.
    if (get_param_by_name(param.get_name()))
        return;
    // Slices deliberately: the set keeps the parameter part only.
    impl->m_param.push_back(new WZParamBase(param));
}

WZParamBase* WZParamSet::get_param_by_name(const std::string& name) const
{
    for (int i = 0; i < impl->m_param.size(); ++i) {
        WZParamBase* param = impl->m_param[i];
        if (param && param->get_name() == name)
            return param;
    }
    return nullptr;
}

WZParamBase* WZParamSet::get_param_by_index(int index) const
{
    // A bad index gives nullptr, as an unknown name does in get_param_by_name.
    if (index < 0 || index >= impl->m_param.size())
        return nullptr;
    return impl->m_param[index];
}

int WZParamSet::get_nparameters() const
{
    return impl->m_param.size();
}

void WZParamSet::set_value(const std::string& name, const std::string& value, const std::string& source)
{
    if (WZParamBase* param = get_param_by_name(name))
        param->set_value(value, source);
}

void WZParamSet::assign_values()
{
    for (int i = 0; i < impl->m_param.size(); ++i) {
        if (impl->m_param[i])
            impl->m_param[i]->assign_values();
    }
}
