// Helpers shared by the database tests.
#pragma once

#include "LibCore/application/wzendrequest.h"
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbreadpace.h"
#include "LibDate/date/wzdateutils.h"

#include <memory>
#include <random>
#include <string>
#include <utility>

struct FTW;
struct stat;

namespace dbtest {

// Adds count plain objects under the database object in a container "X"
// that the database registers for the test.
void add_objects(WZDatabase& db, int count);

// A saved document at `path` whose spec `specName` carries the start-up
// script, with `count` objects of that spec; each holds the value n =
// `value` when one is given.
void write_startup_document(const std::string& path, const std::string& specName, const std::string& script, int count,
                            const std::string& value = std::string());

// A saved document at `path` of `count` objects of the spec `specName`:
// object i holds the value n = i and the derived value d, worked out from
// "$=(" `expression` ")" (which may name $<n>): one form for all objects.
void write_derived_document(const std::string& path, const std::string& specName, const std::string& expression,
                            int count);

// The complete text the database writes.
std::string text_of(const WZDatabase& db);

// The database object read back from the record the object writes; null
// when either step fails or the record holds another kind of object.
std::unique_ptr<WZDBObject> record_round_trip(const WZDBObject& object);

// A copy of a good text with random damage of the kind the round number
// picks: cut short, bytes replaced, or runs of markup characters inserted.
std::string damaged(const std::string& good, int round, std::mt19937& random);

// The system text of the newest pending error, cleared afterwards.
std::string take_error_text();

// A pace (WZDBReadPace) that counts its asks and, from the ask numbered
// `no` on (0: never), says no; with byEndRequest it says yes at that ask
// and asks the program's end instead, as a signal does
// (WZEndRequest::ask()), withdrawn as the pace ends.
struct CountingPace
{
    explicit CountingPace(size_t no, bool byEndRequest = false)
        : pace([this, no, byEndRequest] {
            if (++asks < no || no == 0)
                return true;
            if (!byEndRequest)
                return false;
            WZEndRequest::ask();
            return true;
        })
    {
    }
    ~CountingPace() { WZEndRequest::withdraw(); }
    CountingPace(const CountingPace&) = delete;
    CountingPace& operator=(const CountingPace&) = delete;
    size_t asks = 0;
    WZDBReadPace pace;
};

// The value of a step that returns or throws an error record.
template <class F>
int value_of(F step)
{
    try {
        return step();
    } catch (WZErrDetails&) {
        return wzerrorvalue();
    }
}

// The value of such a step and the system text of the error it left, the
// error cleared afterwards.
template <class F>
std::pair<int, std::string> outcome(F step)
{
    const int value = value_of(step);
    return {value, take_error_text()};
}

// Whether anything is at the path, a link that leads nowhere included.
bool exists(const std::string& path);

// The key folder of the cache names worked out by hand: the character after
// each '/' or '\\' of the path, but for one that ends it.
std::string folder_initials(const std::string& path);
// The path with every link, "." and ".." resolved, by the system; empty
// when it does not lead to a file or folder.
std::string resolved(const std::string& path);

// The working folder of the process for the life of the guard, so that a
// relative path reaches a test's folder; the previous one is put back.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

// An nftw step that opens a file or folder to every user (mode 0777), for
// tests that run a step as an unprivileged user.
int open_up(const char* path, const struct stat* info, int type, struct FTW* walk);

// A database whose verification copy expects another application type, so
// that every verifying load fails.
class FailingVerification : public WZDatabase
{
public:
    FailingVerification()
        : WZDatabase("T")
    {
    }
    WZDatabase* create_verification_db(const std::string&) const override { return new WZDatabase("Other"); }
};

// The two specs every document has without storing them, for tests that
// run over both.
struct BuiltInSpec
{
    const char* name;
    int id;
};
inline const BuiltInSpec C_BuiltInSpecs[] = {
    {"Default", WZDatabase::C_DefaultSpecId},
    {"TopLevel", WZDatabase::C_TopLevelSpecId},
};

} // namespace dbtest
