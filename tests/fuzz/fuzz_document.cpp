// The document loader: the input is a document, optionally followed by a line
// "#journal" and the journal to replay over it. Both are written where the
// program keeps them and the document is opened as the program opens it
// (journal replayed); then the session is planned, as after every opening.
// Rules: a document that loads holds each object under its own id, and
// writes a text that loads again and writes the same text; one that cannot
// be written back must be refused at load.
#include "LibCore/error/wzerror.h"
#include "app/maths/mathsdb.h"
#include "tests/common/wztest.h"
#include "tests/fuzz/fuzzsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const C_JournalLine = "#journal";

// Empties the document's folder and the program's scratch and cache folders,
// so that nothing of an earlier input is read.
std::string fresh_folder()
{
    const std::string folder = wzfuzz::root_dir() + "/doc";
    for (const std::string& dir : {folder, wzfuzz::root_dir() + "/data", wzfuzz::root_dir() + "/cache"})
        QDir(QString::fromStdString(dir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

// The text the document writes; a document that loaded must write one.
std::string text_of(const WZDatabase& db)
{
    std::ostringstream os;
    try {
        if (!iswzwarn(db.write(os, 0, true, "", -1)))
            return os.str();
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a loaded document cannot be written", details.get_details(WZErrAspectSystem));
    }
    wzfuzz::fail("a loaded document cannot be written",
                 get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectSystem) : "");
}

// Every object is found under its own id, and no two share one.
void check_ids(const WZDatabase& db)
{
    for (int i = 0; i < db.get_nobjects(); ++i) {
        const WZDBObject* object = db.get_object_by_index(i);
        if (object == nullptr || db.get_object_by_id(object->get_id()) != object)
            wzfuzz::fail("a loaded object is not found under its id",
                         "object " + std::to_string(i)
                             + (object ? " with id " + std::to_string(object->get_id()) : ""));
    }
}

// Opens the document as the program does: journal kept and replayed. False
// when it does not load (refused inputs are fine).
bool open(MathsDB& db, const std::string& path)
{
    int result = WZErrC_ok;
    try {
        result = db.load(path, /*readOnly=*/false, /*create=*/false, /*templateName=*/"", /*keepPartial=*/true,
                         /*replayPartial=*/true, /*clean=*/false, /*skipClean=*/false);
    } catch (WZErrDetails& details) {
        wzfuzz::note("refused (thrown): " + details.get_details(WZErrAspectSystem));
        wzfuzz::clear_errors();
        return false;
    }
    if (iswzwarn(result) || !db.is_loaded()) {
        wzfuzz::note("refused: " + (get_wzerror()->is_error() ? get_wzerror()->get_details(WZErrAspectSystem) : ""));
        wzfuzz::clear_errors();
        return false;
    }
    wzfuzz::note("loaded " + path + " with " + std::to_string(db.get_nexercises()) + " exercises");
    return true;
}

void close(MathsDB& db)
{
    try {
        (void)db.unload(); // hostile input: any failure is caught and cleared below
    } catch (WZErrDetails&) {
    }
    wzfuzz::clear_errors();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    const std::vector<std::string> parts = wzfuzz::split_at_lines(wzfuzz::text_of(data, size), C_JournalLine);
    const std::string folder = fresh_folder();
    const std::string path = folder + "/fuzz" + MathsDB::C_FileExtension;
    wztest::write_file(path, parts[0]);
    if (parts.size() > 1) {
        const std::string journal = WZDatabase::partial_name(path);
        QDir().mkpath(QFileInfo(QString::fromStdString(journal)).absolutePath());
        wztest::write_file(journal, parts[1]);
    }

    auto db = std::make_unique<MathsDB>();
    if (!open(*db, path)) {
        close(*db);
        return 0;
    }

    check_ids(*db);
    const std::string text = text_of(*db);
    wzfuzz::note(text);
    const std::string copyPath = folder + "/again" + MathsDB::C_FileExtension;
    wztest::write_file(copyPath, text);
    auto again = std::make_unique<MathsDB>();
    if (!open(*again, copyPath))
        wzfuzz::fail("a loaded document writes a text that does not load", text);
    const std::string textAgain = text_of(*again);
    if (textAgain != text)
        wzfuzz::fail("a loaded document, written and loaded again, writes another text",
                     text + "--- then ---\n" + textAgain);
    close(*again);

    try {
        db->start();
    } catch (WZErrDetails&) {
    }
    close(*db);
    return 0;
}
