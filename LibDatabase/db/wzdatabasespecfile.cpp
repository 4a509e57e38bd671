// The spec file of a database: its specs and stored queries as blocks of a
// plain text file, written, read and checked (part of WZDatabase).
#include "LibDatabase/db/wzdatabase.h"

#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibDatabase/db/wzdbparser.h"
#include "LibDatabase/db/wzobjectspec.h"
#include "LibDatabase/db/wzquery.h"
#include "LibDatabase/db/wzqueryparser.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

int form_error(const std::string& fileName, int lineNo, const std::string& text)
{
    return wzwarnuser(WZErrC_StringNull, WZ_HERE, "(%s:%d): error: %s", fileName.c_str(), lineNo, text.c_str());
}

// The block being read: a spec ("{") or a query ("<"), its name, its text
// and the number of its start line.
struct OpenBlock
{
    char kind = 0;
    std::string name;
    std::string text;
    int firstLine = 0;
};

// Reads the text of a spec file (read whole, see import_specs) into the
// database, line by line; fileName is what messages and the blocks' file
// information name.
int import_spec_text(WZDatabase& db, const std::string& fileName, const std::string& text)
{
    OpenBlock block;
    int lineNo = 0;
    for (std::string::size_type at = 0; at < text.size();) {
        const std::string::size_type end = std::min(text.find('\n', at), text.size());
        std::string raw = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        raw.erase(std::remove(raw.begin(), raw.end(), '\r'), raw.end());
        std::string line = raw;
        std::replace(line.begin(), line.end(), '\t', ' ');
        line = wz_clean_string(line, false, true, true, true);
        if (block.kind == 0) {
            if (line.empty() || line[0] == WZDBParser::C_Comment)
                continue;
            const bool spec = line[0] == '{';
            if (!spec
                && line.compare(0, WZQueryParser::C_ExportQueryStart.size(), WZQueryParser::C_ExportQueryStart) != 0)
                return form_error(fileName, lineNo, "Unknown line \"" + line + "\" outside spec definition.");
            block.kind = line[0];
            block.name = wz_clean_string(line.substr(1), false, true, true, true);
            block.firstLine = lineNo;
            if (block.name.empty())
                return form_error(fileName, lineNo, spec ? "Empty spec name." : "Empty query name.");
            continue;
        }
        const bool specEnd = line[0] == '}';
        const bool queryEnd = line.compare(0, WZQueryParser::C_ExportQueryEnd.size(), WZQueryParser::C_ExportQueryEnd)
                              == 0;
        if (!line.empty() && (specEnd || queryEnd)) {
            if (specEnd != (block.kind == '{'))
                return form_error(fileName, lineNo, "Extra \"" + line.substr(0, 1) + "\" tag.");
            if (specEnd) {
                WZObjectSpec* spec = db.get_objectspec_by_name(block.name);
                if (spec == nullptr) {
                    auto made = std::make_unique<WZObjectSpec>(block.name);
                    made->set_text(block.text);
                    spec = made.get();
                    WZ_RETURN_ON_WARN(db.add_objectspec(made.release()));
                } else {
                    WZ_RETURN_ON_WARN(db.set_spec_text(spec, block.text));
                }
                spec->set_file_info(fileName, block.firstLine);
            } else {
                WZQuery* query = db.get_query_by_name(block.name);
                if (query == nullptr) {
                    std::unique_ptr<WZQuery> made(db.create_query());
                    made->set_name(block.name);
                    made->set_text(block.text);
                    query = made.get();
                    WZ_RETURN_ON_WARN(db.add_query(made.release()));
                } else if (query->get_text() != block.text) {
                    query->set_text(block.text);
                    query->mark_changed(__FILE__, true);
                }
                query->set_file_info(fileName, block.firstLine);
            }
            block = OpenBlock();
            continue;
        }
        block.text += raw + "\n";
    }
    // A query left open is dropped without a message, as it always was.
    if (block.kind == '{')
        return form_error(fileName, lineNo, "Unterminated spec \"" + block.name + "\"");
    return WZErrC_ok;
}

// Reads the file into a scratch copy of the database's specs and parses
// everything there; the database is not changed.
int validate_spec_text(const WZDatabase& db, const std::string& fileName, const std::string& text)
{
    WZDatabase scratch;
    scratch.set_scratch(true);
    WZ_RETURN_ON_WARN(scratch.load(/*name=*/"", /*create=*/false, /*templateName=*/"", /*keepPartial=*/false,
                                   /*replayPartial=*/false, /*clean=*/false));
    for (int i = 0; i < db.get_nobjectspecs(); ++i) {
        const WZObjectSpec* spec = db.get_objectspec_by_index(i);
        WZObjectSpec* there = scratch.get_objectspec_by_name(spec->get_name());
        if (there != nullptr) {
            WZ_RETURN_ON_WARN(scratch.set_spec_text(there, spec->get_text()));
            continue;
        }
        auto copy = std::make_unique<WZObjectSpec>(spec->get_name());
        copy->set_text(spec->get_text());
        WZ_RETURN_ON_WARN(scratch.add_objectspec(copy.release()));
    }
    WZ_RETURN_ON_WARN(import_spec_text(scratch, fileName, text));
    WZ_RETURN_ON_WARN(scratch.initialise(false));
    return WZErrC_ok;
}

} // namespace

int WZDatabase::export_specs(const std::string& fileName) const
{
    std::ostringstream os;
    for (int i = 0; i < get_nobjectspecs(); ++i)
        WZ_RETURN_ON_WARN(get_objectspec_by_index(i)->export_spec(os));
    for (int i = 0; i < get_nqueries(); ++i)
        WZ_RETURN_ON_WARN(get_query_no(i)->export_query(os));
    // Written beside the file and renamed over it: a failed export leaves
    // the file exported there before as it was.
    WZ_RETURN_ON_WARN(wz_write_file(fileName, os.str(), WZWriteOptions()));
    return WZErrC_ok;
}

// A spec file is read whole before any of it is taken: a read that fails,
// at the open or part-way, is that failure ("<file> could not be read: <the
// cause in words>."), a folder at the name included, and nothing of the file
// is imported.
int WZDatabase::import_specs(const std::string& fileName)
{
    std::string text;
    WZ_RETURN_ON_WARN(wz_read_file(fileName, text, WZErrSeverityWarnUser));
    return WZ_PASS_ON(import_spec_text(*this, fileName, text));
}

int WZDatabase::validate_specfile(const std::string& fileName) const
{
    std::string text;
    WZ_RETURN_ON_WARN(wz_read_file(fileName, text, WZErrSeverityWarnUser));
    return WZ_PASS_ON(validate_spec_text(*this, fileName, text));
}

int WZDatabase::do_import(const std::string& fileName)
{
    // One reading serves both steps: what is imported is the text that was
    // checked, even when the file changes in between.
    std::string text;
    WZ_RETURN_ON_WARN(wz_read_file(fileName, text, WZErrSeverityWarnUser));
    WZ_RETURN_ON_WARN(validate_spec_text(*this, fileName, text));
    return WZ_PASS_ON(import_spec_text(*this, fileName, text));
}
