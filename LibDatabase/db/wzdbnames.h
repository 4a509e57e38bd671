#pragma once

#include <string>

// The names of a document's file set, made once from the file its path
// leads to and held as one value: a database keeps the names of the
// document it has open, and every save, verification, clean-up and lock goes
// by them instead of resolving the path again (a link re-pointed or a folder
// renamed meanwhile moves nothing). A Save As makes the new name's value,
// writes the set under it, and takes it over in one assignment; a step that
// fails leaves the value the document had.
//   const WZDBNames names = WZDBNames::of(path); // the one resolution
//   ... names.file, names.journal, names.lock ...
struct WZDBNames
{
    // The path the document goes by, as given.
    std::string doc;
    // The file the path leads to (WZDBFileSet::canonical_path: every link,
    // "." and ".." resolved, made absolute), which is read and written;
    // every other name is made from it.
    std::string file;
    // Beside the file during a save: the new text and the previous one.
    std::string newText;
    std::string oldText;
    // The document's scratch name (WZDBFileSet::scratch_name), which its
    // journal, copies and owner record follow, and its cache name
    // (WZDBFileSet::cache_name), which its undo files and lock follow.
    std::string scratch;
    std::string cache;
    std::string journal;  // scratch + ".bpu"
    std::string owner;    // scratch + ".owner"
    std::string lastGood; // scratch + ".lkg"
    std::string index;    // cache + ".wzdbindex"
    std::string base;     // cache + ".wzdbbase"
    std::string lock;     // cache + ".dblock"

    // The names of the document at the path; all empty for an empty path.
    static WZDBNames of(const std::string& path);
    // A backup, 0 the newest: scratch + ".bk" + n.
    std::string backup(int n) const;
    bool empty() const { return doc.empty(); }
};
