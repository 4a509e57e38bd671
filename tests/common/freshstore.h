// The settings as the next start of the program reads them: a second
// parameter store, never registered, that parses the configuration file of
// the registered store. A value held only in memory does not show here.
#pragma once

#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamvalue.h"
#include "LibCore/param/wzparamvaluegroup.h"

#include <memory>
#include <string>

namespace wztest {

class FreshStore
{
public:
    FreshStore()
        : m_store(new WZParam(1, s_argv, "FreshStore", "1.0", "", "", "", "", "", ""))
    {
        WZParamCmdLine cmdline;
        cmdline.add_help_options();
        WZParamFile file(wzparam()->get_user_config()->get_name(), true);
        WZParamValueGroup form("", "Default form", "");
        form.add_value(WZParamValue("db", "A file.", m_db, false));
        cmdline.add_value_group(form);
        file.add_value_group(form);
        m_store->set_cmdline(cmdline);
        m_store->add_config_file(file);
        m_store->parse(nullptr);
    }
    std::string value(const std::string& key) const { return m_store->get_system_value(key); }

private:
    static inline char s_name[] = "FreshStore";
    static inline char* s_argv[2] = {s_name, nullptr};
    std::string m_db;
    std::unique_ptr<WZParam> m_store;
};

// One stored value as the next start reads it.
inline std::string stored_value(const std::string& key)
{
    return FreshStore().value(key);
}

} // namespace wztest
