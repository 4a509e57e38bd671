#pragma once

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
// digits>", where <file> has an extension of its own; their left-overs are
// told apart too, so that they are removed and never mirrored.
class WZTempName
{
public:
    // The temporary file of a write of the path (a folder part stays).
    static std::string of(const std::string& path);
    // A file name (without folder) of either form.
    static bool is_temporary(const std::string& name);
    // The file name (without folder) is an earlier program's temporary file
    // of the file named target.
    static bool is_earlier_of(const std::string& name, const std::string& target);
};
