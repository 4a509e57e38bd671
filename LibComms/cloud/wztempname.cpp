#include "LibComms/cloud/wztempname.h"

#include "LibComms/cloud/wzcloudservice.h"

#include <cctype>

namespace {

const std::string C_TempExtension = ".tmp";
// The characters of the installation id a temporary name holds.
const size_t C_InstallLength = 8;
// The letters or digits an earlier program put after the dot.
const size_t C_EarlierLength = 6;

// The name ends in "." and `length` letters or digits, after a stem.
bool dotted_tail(const std::string& name, size_t length)
{
    const size_t end = name.size();
    if (end < length + 2 || name[end - length - 1] != '.')
        return false;
    for (size_t i = end - length; i < end; ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    }
    return true;
}

bool ends_with(const std::string& name, const std::string& tail)
{
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// The file a name of either temporary shape stands for; "" when the name
// has neither shape.
std::string stem_of(const std::string& name)
{
    if (ends_with(name, C_TempExtension)) {
        // Any installation's id, whose first characters may hold a hyphen.
        const size_t end = name.size() - C_TempExtension.size();
        if (end > C_InstallLength + 1 && name[end - C_InstallLength - 1] == '.')
            return name.substr(0, end - C_InstallLength - 1);
    }
    if (dotted_tail(name, C_EarlierLength))
        return name.substr(0, name.size() - C_EarlierLength - 1);
    return std::string();
}

} // namespace

std::string WZTempName::of(const std::string& path)
{
    return path + "." + WZCloudService::install_id().substr(0, C_InstallLength) + C_TempExtension;
}

bool WZTempName::is_temporary(const std::string& name, const Held& held)
{
    // Written as one here: a write killed before its first rename leaves it
    // without its file.
    if (ends_with(name, "." + WZCloudService::install_id().substr(0, C_InstallLength) + C_TempExtension))
        return true;
    const std::string stem = stem_of(name);
    return !stem.empty() && held(stem);
}

bool WZTempName::is_earlier_of(const std::string& name, const std::string& target)
{
    return name.size() == target.size() + 1 + C_EarlierLength && name.compare(0, target.size(), target) == 0
           && dotted_tail(name, C_EarlierLength);
}
