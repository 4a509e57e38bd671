// The spec file: the input is the file of specs and queries that a document
// exports and imports (blocks "{Name" ... "}" and "<Name" ... ">"). It is
// checked (validate_specfile: every spec and query parsed in a scratch
// copy, expressions worked out under short time limits), then imported into
// a fresh document, whose queries are parsed.
// Rules: the file gives a warning at most, never an error record; a
// document that took the file exports it, and the export imports into a
// fresh document with a warning at most.
#include "LibCore/error/wzerror.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/worker/wzscriptwatch.h"
#include "tests/fuzz/fuzzsupport.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Short limits: an expression that loops costs this once.
const int C_LimitMs = 200;

std::string file_with(const std::string& text)
{
    const std::string path = wzfuzz::root_dir() + "/input.wzspec";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// A fresh document that imports the file; the import's result.
int import_into_fresh(const std::string& path, const std::string& exportTo, const std::string& input)
{
    WZDatabase db("T");
    if (db.load("", false, "", false, false, false) != WZErrC_ok)
        wzfuzz::fail("the spec file's document does not load", "");
    const int checked = db.validate_specfile(path);
    wzfuzz::note("validate: " + std::to_string(checked));
    if (iswzerr(checked))
        wzfuzz::fail("checking a spec file raised an error", "input: " + input);
    const int imported = db.import_specs(path);
    wzfuzz::note("import: " + std::to_string(imported));
    if (iswzerr(imported))
        wzfuzz::fail("importing a spec file raised an error", "input: " + input);
    if (iswzerr(db.parse_queries(true)))
        wzfuzz::fail("parsing imported queries raised an error", "input: " + input);
    if (!exportTo.empty() && iswzerr(db.export_specs(exportTo)))
        wzfuzz::fail("exporting imported specs raised an error", "input: " + input);
    return imported;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wzfuzz::setup();
    wzfuzz::short_script_limits(C_LimitMs, C_LimitMs);
    const std::string text = wzfuzz::text_of(data, size);
    try {
        const std::string exported = wzfuzz::root_dir() + "/exported.wzspec";
        std::remove(exported.c_str());
        import_into_fresh(file_with(text), exported, text);
        wzfuzz::clear_errors();
        if (std::ifstream(exported).good())
            import_into_fresh(exported, "", text);
    } catch (WZErrDetails& details) {
        wzfuzz::fail("a spec file threw an error record", details.get_details(WZErrAspectSystem) + "\ninput: " + text);
    }
    wzfuzz::clear_errors();
    return 0;
}
