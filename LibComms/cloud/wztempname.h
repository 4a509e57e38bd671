#pragma once

#include <functional>
#include <string>

// The one way the cloud copies name the temporary file of a durable write,
// and tell such a name where they meet one (a scan of the mirror folder, the
// clean-up after a write).
//
// A write of a file goes through "<file>.<installation>.tmp", <installation>
// being the first eight characters of this installation's id
// (WZCloudService::install_id): a write killed before its rename leaves one
// such file, which the next write of the same file replaces, and two devices
// writing under one name in a shared folder never share a temporary file.
// Earlier programs wrote through unique names, "<file>.<6 letters or
// digits>".
//
// A name of either shape is no proof: a copy of host "pc.home" of the
// document "maths.backup" is "pc.home@maths.backup". So a file is taken for
// a temporary one only when it was written as one by this installation (its
// own id is in the name), or when the folder holds the file it stands for
// (<file> beside it).
class WZTempName
{
public:
    // Whether the folder holds a file of that name (without folder).
    using Held = std::function<bool(const std::string& name)>;

    // The temporary file of a write of the path (a folder part stays).
    static std::string of(const std::string& path);
    // A file name (without folder) in a folder that holds the files `held`
    // says it holds: this installation's temporary name of any file, or a
    // temporary name of either form of a file the folder holds.
    static bool is_temporary(const std::string& name, const Held& held);
    // The file name (without folder) is an earlier program's temporary file
    // of the file named target.
    static bool is_earlier_of(const std::string& name, const std::string& target);
};
