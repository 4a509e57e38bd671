#include "LibDatabase/db/wzdbsalvage.h"

#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbtextsum.h"
#include "LibObject/object/wzserialisationentry.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Where each record of a text begins: the line that opens it.
std::vector<size_t> record_starts(const std::string& text)
{
    const std::string opening = "\n" + std::string(1, WZSerialisationEntry::C_MarkIncludedClass)
                                + WZDatabase::C_ObjectStart + "\n";
    std::vector<size_t> starts;
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1))
        starts.push_back(at + 1);
    return starts;
}

// The text read into a separate database of like's type; null when it does
// not read. What the read raised is dropped: the caller tells the outcome.
std::unique_ptr<WZDatabase> read_aside(const WZDatabase& like, const std::string& text)
{
    std::unique_ptr<WZDatabase> scratch(like.create_verification_db(like.get_app_type()));
    scratch->set_scratch(true);
    std::istringstream is(text);
    const int pending = get_wzerror()->get_num_pending();
    const int read = WZ_CATCH_VALUE(scratch->read(is, /*isPartial=*/false, /*skipSaved=*/false));
    get_wzerror()->clear_since(pending);
    // A text of another application is no document of this one.
    if (iswzwarn(read) || (!like.get_app_type().empty() && scratch->get_app_type() != like.get_app_type()))
        return nullptr;
    return scratch;
}

} // namespace

WZDBSalvage WZDBSalvage::of_file(const WZDatabase& like, const std::string& path)
{
    std::string text;
    unsigned int mode = 0;
    int cause = 0;
    if (!wz_read_file_quietly(path, text, mode, &cause)) {
        WZDBSalvage unread;
        unread.m_failure = cause != 0 ? cause : EIO;
        return unread;
    }
    return of_text(like, text);
}

WZDBSalvage WZDBSalvage::of_text(const WZDatabase& like, const std::string& written)
{
    // The sum lines out, wherever the damage left them: a sum line that is
    // no longer last would be last in a part cut after it.
    const std::string sumLine = "!" + WZDBTextSum::C_Tag + "!";
    std::string text;
    text.reserve(written.size());
    for (size_t at = 0; at < written.size();) {
        const size_t next = std::min(written.find('\n', at), written.size() - 1) + 1;
        if (written.compare(at, sumLine.size(), sumLine) != 0)
            text.append(written, at, next - at);
        at = next;
    }

    WZDBSalvage salvage;
    const std::vector<size_t> starts = record_starts(text);
    salvage.m_records = static_cast<int>(starts.size());
    const auto take = [&salvage](const WZDatabase& read, std::string part, int records) {
        salvage.m_text = std::move(part);
        salvage.m_read = records;
        salvage.m_writer = read.get_write_host();
        salvage.m_written = read.get_last_write();
    };
    if (starts.empty())
        return salvage;
    if (const std::unique_ptr<WZDatabase> read = read_aside(like, text)) {
        take(*read, text, salvage.m_records);
        return salvage;
    }
    // The most records up to which all read: a part of k records ends where
    // record k + 1 begins. Found by halving, from the database record alone
    // (at least one) to one short of the whole.
    int low = 0;
    int high = salvage.m_records - 1;
    std::unique_ptr<WZDatabase> best;
    while (low < high) {
        const int k = low + (high - low + 1) / 2;
        std::unique_ptr<WZDatabase> read = read_aside(like, text.substr(0, starts[static_cast<size_t>(k)]));
        if (read) {
            low = k;
            best = std::move(read);
        } else {
            high = k - 1;
        }
    }
    if (low > 0 && best)
        take(*best, text.substr(0, starts[static_cast<size_t>(low)]), low);
    return salvage;
}
