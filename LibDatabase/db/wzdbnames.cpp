/*
 * Derives a document's file names by adding fixed extensions to three stems: the resolved file,
 * its scratch name and its cache name. Each stem must be filled before the names built on it.
 */
#include "LibDatabase/db/wzdbnames.h"

#include "LibDatabase/db/wzdbfileset.h"

WZDBNames WZDBNames::of(const std::string& path)
{
    WZDBNames names;
    // Leaving here keeps the names empty instead of bare extensions.
    if (path.empty())
        return names;
    names.doc = path;
    // The one resolution of the path: every name below is made from it.
    names.file = WZDBFileSet::canonical_path(path);
    names.newText = names.file + WZDBFileSet::C_NewExtension;
    names.oldText = names.file + WZDBFileSet::C_OldExtension;
    names.scratch = WZDBFileSet::scratch_name_of_file(names.file);
    names.cache = WZDBFileSet::cache_name_of_file(names.file);
    names.journal = names.scratch + WZDBFileSet::C_PartialExtension;
    names.owner = names.scratch + WZDBFileSet::C_OwnerExtension;
    names.lastGood = names.scratch + WZDBFileSet::C_LastKnownGood;
    names.index = names.cache + WZDBFileSet::C_IndexExtension;
    names.base = names.cache + WZDBFileSet::C_BaseExtension;
    names.lock = names.cache + WZDBFileSet::C_LockExtension;
    return names;
}

std::string WZDBNames::backup(int n) const
{
    // n is not range-checked, and backup() on an empty value gives a name without a stem.
    return scratch + WZDBFileSet::C_BackupExtension + std::to_string(n);
}
