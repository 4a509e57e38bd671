#include "LibComms/cloud/wztempname.h"

#include "LibComms/cloud/wzcloudservice.h"

#include <cctype>

namespace {

const std::string C_TempExtension = ".tmp";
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

} // namespace

std::string WZTempName::of(const std::string& path)
{
    return path + "." + WZCloudService::install_id().substr(0, 8) + C_TempExtension;
}

bool WZTempName::is_temporary(const std::string& name)
{
    if (name.size() > C_TempExtension.size()
        && name.compare(name.size() - C_TempExtension.size(), C_TempExtension.size(), C_TempExtension) == 0) {
        // The installation id's first eight characters may hold a hyphen.
        const size_t end = name.size() - C_TempExtension.size();
        return end >= 10 && name[end - 9] == '.';
    }
    if (!dotted_tail(name, C_EarlierLength))
        return false;
    const std::string stem = name.substr(0, name.size() - C_EarlierLength - 1);
    const size_t dot = stem.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < stem.size();
}

bool WZTempName::is_earlier_of(const std::string& name, const std::string& target)
{
    return name.size() == target.size() + 1 + C_EarlierLength && name.compare(0, target.size(), target) == 0
           && dotted_tail(name, C_EarlierLength);
}
