#pragma once

#include "LibDate/date/wzdate.h"

#include <QByteArray>

#include <string>
#include <vector>

// A listing of the web drive's files as the drive answers it (REST version
// 2): an object whose "items" is an array of objects, each with a text
// "id" (not empty) and "title" and, when present, a text "modifiedDate"
// (ISO 8601), "downloadUrl" and "md5Checksum" and a true-or-false
// "explicitlyTrashed".
// Anything else is no listing and is refused whole: read as one, an entry
// dropped or an id lost would make a file the drive already holds again.
//
// Of the entries it keeps the live, downloadable files (not trashed, with
// a download address) in listing order; of several files of one title
// (two hosts that made it at once) the newest, the greater id of two of
// one time, so that every host takes the same.
class WZDriveListing
{
public:
    struct Entry
    {
        std::string title;
        std::string id;
        WZDate modified; // blank when not given or not a time
        std::string md5; // lower-case hexadecimal; empty when not given
    };

    // Reads a reply's body; false, with no entries, when it is no listing.
    bool read(const QByteArray& body);
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
