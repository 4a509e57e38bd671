/*
 * Builds small saved documents for tests, reads text, records and errors back out of database
 * objects, and wraps a few file system calls. Both document writers only compose the spec text and
 * a fill step, then hand them to one shared function that creates, fills, saves and unloads a
 * database, so that the file is all that stays behind. Failures in there are reported through
 * EXPECT, which lets the run go on, while the record, error and path readers answer with a null or
 * empty result.
 */
#include "tests/LibDatabase/dbtestutil.h"

#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzobjectspec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbtest {

void add_objects(WZDatabase& db, int count)
{
    for (int i = 0; i < count; ++i) {
        WZDBObject* object = new WZDBObject();
        // A refused object was not taken over by the database, so it is still ours to free.
        if (iswzwarn(db.add_object(object, nullptr, "", "", -1, "", -1)))
            delete object;
    }
}

namespace {

// A saved document at `path` with the spec `specName` of the text, and
// `count` objects of it, each given to `fill` with its number once the spec
// is applied.
void write_spec_document(const std::string& path, const std::string& specName, const std::string& specText, int count,
                         const std::function<void(WZDBObject&, int)>& fill)
{
    WZDatabase db("T");
    EXPECT_EQ(db.create(path, false), WZErrC_ok);
    WZObjectSpec* spec = new WZObjectSpec(specName);
    EXPECT_EQ(db.add_object(spec, &db, WZDatabase::C_SpecTag, "", -1, "", -1), WZErrC_ok);
    // A load parses the specs again from their text.
    spec->set_text(specText);
    EXPECT_EQ(spec->parse(nullptr), WZErrC_ok);
    add_objects(db, count);
    for (int i = 0; i < count; ++i) {
        // The new objects are the last `count` of the index: with 5 objects in all and a count of
        // 3, i = 0 gives index 2.
        WZDBObject* object = db.get_object_by_index(db.get_nobjects() - count + i);
        EXPECT_EQ(object->apply_objectspec(*spec), WZErrC_ok);
        fill(*object, i);
    }
    EXPECT_EQ(db.save(false, false, false), WZErrC_ok);
    EXPECT_EQ(db.unload(), WZErrC_ok);
}

} // namespace

void write_startup_document(const std::string& path, const std::string& specName, const std::string& script, int count,
                            const std::string& value)
{
    // Without a value the spec does not declare n, and the fill step below makes the same test, so
    // that it never sets a variable the spec lacks.
    const std::string variable = value.empty() ? std::string() : "$<n> = init(\"\");\n";
    write_spec_document(path, specName, variable + "@Script on_startup >\"" + script + "\"<;\n", count,
                        [&value](WZDBObject& object, int) {
                            if (!value.empty())
                                object.set_var_value("n", value, false);
                        });
}

void write_derived_document(const std::string& path, const std::string& specName, const std::string& expression,
                            int count)
{
    // For the expression "$<n>*2" the second line of the spec reads $<d> = eval("$=($<n>*2)");
    write_spec_document(path, specName, "$<n> = init(\"\");\n$<d> = eval(\"$=(" + expression + ")\");\n", count,
                        [](WZDBObject& object, int i) { object.set_var_value("n", std::to_string(i), false); });
}

std::string text_of(const WZDatabase& db)
{
    std::ostringstream os;
    EXPECT_EQ(WZErrC_ok, db.write(os, 0, true, "", -1));
    return os.str();
}

std::unique_ptr<WZDBObject> record_round_trip(const WZDBObject& object)
{
    std::ostringstream os;
    if (object.write_class(os, 0) != WZErrC_ok)
        return nullptr;
    std::istringstream is(os.str());
    std::unique_ptr<WZObject> made;
    // The kind is checked while `made` still owns the object, so one of another kind is freed on
    // the way out.
    if (WZObject::read_class(is, made, 0) != WZErrC_ok || dynamic_cast<WZDBObject*>(made.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<WZDBObject>(static_cast<WZDBObject*>(made.release()));
}

std::string damaged(const std::string& good, int round, std::mt19937& random)
{
    // The good text must not be empty, as its size is the divisor of the random positions.
    std::string text = good;
    switch (round % 3) {
    case 0:
        // The new length is at most size - 1, so at least one byte is cut.
        text.resize(random() % text.size());
        break;
    case 1:
        // Positions may repeat and a byte may be replaced by itself, so five is the upper bound of
        // the bytes changed.
        for (int k = 0; k < 5; ++k)
            text[random() % text.size()] = static_cast<char>(random() % 256);
        break;
    default:
        // Inserts one to four copies of a single character, before an existing byte and so never
        // at the very end.
        text.insert(random() % text.size(), std::string(1 + random() % 4, "{}@!\n"[random() % 5]));
    }
    return text;
}

std::string take_error_text()
{
    WZError* error = get_wzerror();
    if (!error->is_error())
        return std::string();
    const std::string text = error->get_details(WZErrAspectSystem);
    error->clear_all();
    return text;
}

bool exists(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string folder_initials(const std::string& path)
{
    std::string key;
    // "/tmp/ab/c.db" gives "tac". The bound keeps path[i + 1] inside the path and makes an empty
    // path give an empty key.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            key += path[i + 1];
    return key;
}

std::string resolved(const std::string& path)
{
    // Given no buffer, realpath allocates the result, which has to be freed here; on failure it is
    // null, which free accepts.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string result = real != nullptr ? real : "";
    std::free(real);
    return result;
}

WorkingFolder::WorkingFolder(const std::string& folder)
{
    char* previous = ::getcwd(nullptr, 0);
    m_previous = previous != nullptr ? previous : "/";
    std::free(previous);
    // A failed change does not stop the constructor: the test has to ask ok() before it relies on
    // relative paths.
    m_ok = ::chdir(folder.c_str()) == 0;
}

WorkingFolder::~WorkingFolder()
{
    if (::chdir(m_previous.c_str()) != 0)
        ADD_FAILURE() << "the working folder " << m_previous << " could not be put back";
}

int open_up(const char* path, const struct stat*, int, struct FTW*)
{
    ::chmod(path, 0777);
    // Zero tells nftw to carry on with the walk, so an entry whose mode cannot be changed does not
    // end it.
    return 0;
}

} // namespace dbtest
