// A power cut (a crash of the whole system, not of the process) at any
// moment must lose no operation that completed with its data synced, and the
// document must still open.
//
// The worker (this binary again, run under strace) creates two documents of
// one file name in two folders (whose initials are the same, so that they
// share the cache key folder), the second through a link to its file, and
// runs steps on them in turn, as the dice
// fall: adds, edits, deletes, undos, redos and saves, telling before and
// after each step which document it changes. strace records its file calls. The checker
// (this binary once more) replays the record and, after every call that
// syncs something, builds on the disk what a cut at that point leaves under
// strict POSIX rules: a file's data only as its last fsync/fdatasync left
// it, a name only as its folder's last fsync left it (the folders that were
// there before the worker began count as synced). It opens each such state
// as the program opens a document (the second through the link at every
// third cut) and checks that each of the two holds every completed step of
// its own (the one under way may be in or out). It
// then puts the same state on the disk with the first document's folder
// renamed (as after a crash, a folder renamed or a stick mounted under
// another name) and opens it at its new path: it must hold the same.
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/db/wzdbnote.h"
#include "LibDatabase/db/wzlockfile.h"
#include "tests/LibDatabase/dbtestutil.h"
#include "tests/LibDatabase/stepmodel.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const C_RootVariable = "WZ_POWERCUT_ROOT";
const char* const C_TraceVariable = "WZ_POWERCUT_TRACE";
const char* const C_Marker = "WZPC ";
const int C_Steps = 48;

std::string root_from_environment()
{
    const char* root = std::getenv(C_RootVariable);
    return root != nullptr ? root : "";
}

// The worker and the checker keep their data and cache folders below the
// root, so that both meet the same file set.
void use_root_folders(const std::string& root)
{
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
}

// The two folders of the documents, below the root.
const char* const C_DocFolders[] = {"/docs/ann", "/docs/amy"};

std::string document(const std::string& root, int which)
{
    return root + C_DocFolders[which] + "/power.zavozar";
}

// A link to the second document, made by the test before the worker starts
// (beside the root: a cut rebuilds the root alone). The worker makes and
// saves that document through it; the checker opens it through it at
// every third cut.
std::string linked_document(const std::string& root)
{
    return root + "-links/amy.zavozar";
}

using dbtest::Notes;
using dbtest::notes_of;
using dbtest::show;
// The worker announces its create as a step 'c', which changes no notes.
using dbtest::Step;
using Model = dbtest::StepModel;

// Written in one call, so that the record shows it whole and in its place.
void mark(const std::string& text)
{
    const std::string line = C_Marker + text + "\n";
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        _exit(3);
}

// ---------------------------------------------------------------- the record

// One file call of the record, its arguments as text (strings decoded).
struct Call
{
    std::string name;
    std::vector<std::string> args;
    std::string result; // the text after "= "
};

// Appends the character at text[at] to out and steps over it; a \xHH
// escape (strace -xx writes every byte so) is decoded.
void take_char(const std::string& text, size_t& at, std::string& out)
{
    if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
        out += static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16));
        at += 4;
    } else {
        out += text[at++];
    }
}

std::string decode_hex(const std::string& text, size_t& at)
{
    // At a quote.
    std::string out;
    ++at;
    while (at < text.size() && text[at] != '"')
        take_char(text, at, out);
    ++at;
    return out;
}

// The arguments at the top level of a call's parentheses; strings decoded,
// a "<path>" after an fd decoded into "fd<path>", a string cut short by the
// size limit marked by a trailing "...".
bool parse_call(const std::string& line, Call& call)
{
    const size_t open = line.find('(');
    if (open == std::string::npos || line.compare(0, 3, "+++") == 0 || line.compare(0, 3, "---") == 0)
        return false;
    call = Call();
    call.name = line.substr(0, open);
    size_t at = open + 1;
    std::string current;
    int depth = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '"') {
            current += decode_hex(line, at);
            if (line.compare(at, 3, "...") == 0) {
                current += "...";
                at += 3;
            }
            continue;
        }
        if (c == '<' && depth >= 0) {
            // An fd's path.
            size_t end = at + 1;
            std::string path;
            while (end < line.size() && line[end] != '>')
                take_char(line, end, path);
            current += "<" + path + ">";
            at = end + 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        if ((c == ')' || c == ']' || c == '}') && depth == 0) {
            call.args.push_back(current);
            const size_t equals = line.find("= ", at);
            if (equals == std::string::npos)
                return false;
            call.result = line.substr(equals + 2);
            // A returned fd's path.
            const size_t lt = call.result.find('<');
            if (lt != std::string::npos) {
                size_t pos = lt;
                std::string decoded = call.result.substr(0, lt);
                std::string path;
                ++pos;
                while (pos < call.result.size() && call.result[pos] != '>') {
                    if (call.result[pos] == '\\' && call.result[pos + 1] == 'x') {
                        path += static_cast<char>(std::stoi(call.result.substr(pos + 2, 2), nullptr, 16));
                        pos += 4;
                    } else {
                        path += call.result[pos++];
                    }
                }
                call.result = decoded + "<" + path + ">";
            }
            return true;
        }
        if (c == ')' || c == ']' || c == '}')
            --depth;
        if (c == ',' && depth == 0) {
            call.args.push_back(current);
            current.clear();
            ++at;
            while (at < line.size() && line[at] == ' ')
                ++at;
            continue;
        }
        current += c;
        ++at;
    }
    return false;
}

// "5</a/b>" -> 5 and "/a/b".
int fd_of(const std::string& arg, std::string* path = nullptr)
{
    const size_t lt = arg.find('<');
    if (path != nullptr)
        *path = lt == std::string::npos ? std::string() : arg.substr(lt + 1, arg.size() - lt - 2);
    return std::atoi(arg.c_str());
}

// ---------------------------------------------------------------- the model of the disk

struct Node
{
    bool dir = false;
    std::string data;
    std::string synced;
    std::map<std::string, int> entries;
    std::map<std::string, int> syncedEntries;
};

struct OpenFile
{
    int node = -1;
    bool append = false;
    long offset = 0;
};

class Disk
{
public:
    explicit Disk(const std::string& root)
        : m_root(root)
    {
        m_nodes.push_back(Node());
        m_nodes[0].dir = true;
    }

    // The node at an absolute path below the root; -1 when none (or outside).
    int find(const std::string& path) const
    {
        std::vector<std::string> parts;
        if (!split(path, parts))
            return -1;
        int node = 0;
        for (const std::string& part : parts) {
            const auto it = m_nodes[node].entries.find(part);
            if (it == m_nodes[node].entries.end())
                return -1;
            node = it->second;
        }
        return node;
    }
    bool inside(const std::string& path) const
    {
        std::vector<std::string> parts;
        return split(path, parts);
    }
    // Makes a file or folder at the path; its folder must be there.
    int make(const std::string& path, bool dir)
    {
        std::vector<std::string> parts;
        if (!split(path, parts) || parts.empty())
            return -1;
        const std::string name = parts.back();
        parts.pop_back();
        const int parent = walk(parts);
        if (parent < 0)
            return fail("no folder for " + path);
        m_nodes.push_back(Node());
        m_nodes.back().dir = dir;
        const int made = static_cast<int>(m_nodes.size()) - 1;
        m_nodes[parent].entries[name] = made;
        return made;
    }
    void remove(const std::string& path)
    {
        std::vector<std::string> parts;
        if (!split(path, parts) || parts.empty())
            return;
        const std::string name = parts.back();
        parts.pop_back();
        const int parent = walk(parts);
        if (parent >= 0)
            m_nodes[parent].entries.erase(name);
    }
    void name(const std::string& path, int node)
    {
        std::vector<std::string> parts;
        if (!split(path, parts) || parts.empty())
            return;
        const std::string name = parts.back();
        parts.pop_back();
        const int parent = walk(parts);
        if (parent < 0) {
            fail("no folder for " + path);
            return;
        }
        m_nodes[parent].entries[name] = node;
    }
    Node& node(int id) { return m_nodes[static_cast<size_t>(id)]; }

    // Everything there now counts as synced (the state before the worker).
    void sync_all()
    {
        for (Node& node : m_nodes) {
            node.synced = node.data;
            node.syncedEntries = node.entries;
        }
    }
    // Puts on the disk what a cut now leaves.
    bool write_cut() const
    {
        QDir(QString::fromStdString(m_root)).removeRecursively();
        return write_synced(0, m_root);
    }
    const std::string& failure() const { return m_failure; }

private:
    bool split(const std::string& path, std::vector<std::string>& parts) const
    {
        const std::string clean = QDir::cleanPath(QString::fromStdString(path)).toStdString();
        if (clean != m_root && clean.compare(0, m_root.size() + 1, m_root + "/") != 0)
            return false;
        std::istringstream in(clean.substr(m_root.size()));
        for (std::string part; std::getline(in, part, '/');)
            if (!part.empty())
                parts.push_back(part);
        return true;
    }
    int walk(const std::vector<std::string>& parts) const
    {
        int node = 0;
        for (const std::string& part : parts) {
            const auto it = m_nodes[node].entries.find(part);
            if (it == m_nodes[node].entries.end() || !m_nodes[it->second].dir)
                return -1;
            node = it->second;
        }
        return node;
    }
    int fail(const std::string& text)
    {
        if (m_failure.empty())
            m_failure = text;
        return -1;
    }
    bool write_synced(int id, const std::string& path) const
    {
        const Node& node = m_nodes[static_cast<size_t>(id)];
        if (!QDir().mkpath(QString::fromStdString(path)))
            return false;
        for (const auto& entry : node.syncedEntries) {
            const std::string child = path + "/" + entry.first;
            const Node& inner = m_nodes[static_cast<size_t>(entry.second)];
            if (inner.dir) {
                if (!write_synced(entry.second, child))
                    return false;
            } else {
                std::ofstream out(child, std::ios::binary | std::ios::trunc);
                out << inner.synced;
                if (!out)
                    return false;
            }
        }
        return true;
    }

    std::string m_root;
    std::vector<Node> m_nodes;
    std::string m_failure;
};

// What the checker found; the moved-folder opens are counted apart.
struct Counts
{
    int cuts = 0;
    int opens = 0;
    int checked = 0; // completed steps checked, summed over the opens
    int lost = 0;
    int failedOpens = 0;
    int movedOpens = 0;
    int movedLost = 0;
    int movedFailedOpens = 0;
    std::string firstProblem;
};

void problem(Counts& counts, const std::string& text)
{
    if (counts.firstProblem.empty())
        counts.firstProblem = text;
}

// Opens the document at doc as the program opens it and compares with the
// model: false when the open failed (failures counted there), else whether
// it holds the model's state (or the one after the step under way).
bool opens_as_the_model(const std::string& doc, const Model& model, bool pending, const Step& begun, int& failedOpens,
                        Counts& counts, const std::string& where)
{
    get_wzerror()->clear_all();
    WZDatabase db("T");
    const int opened = dbtest::value_of([&] { return db.load(doc, false, "", true, db.has_partial(doc), false); });
    if (opened != WZErrC_ok) {
        ++failedOpens;
        problem(counts, where + ": the open failed: " + dbtest::take_error_text());
        get_wzerror()->clear_all();
        return true;
    }
    // Told at the open (a journal kept aside): that is a journal not
    // replayed, which the comparison below finds.
    get_wzerror()->clear_all();
    const Notes found = notes_of(db);
    if (found == model.now)
        return true;
    if (pending) {
        Model after = model;
        after.apply(begun);
        if (found == after.now)
            return true;
    }
    problem(counts, where + ": found " + show(found) + " wanted " + show(model.now));
    return false;
}

// Opens the state of one cut as the program opens a document and compares.
// With moved, the same state is put on the disk again with the document's
// folder renamed, and the document opened at its new path.
void check_cut(const Disk& disk, const std::string& doc, const std::string& opened, int completed, const Model& model,
               bool pending, const Step& begun, bool created, bool moved, Counts& counts, const std::string& callNumber)
{
    ++counts.cuts;
    // Before the create completed, a document may or may not be there.
    if (!created)
        return;
    ++counts.opens;
    counts.checked += completed;
    const std::string where = "call " + callNumber + " after " + std::to_string(completed) + " completed steps";
    if (!opens_as_the_model(opened, model, pending, begun, counts.failedOpens, counts, where))
        ++counts.lost;
    if (!moved)
        return;
    const std::string folder = wz_dirname(doc).substr(0, wz_dirname(doc).size() - 1);
    const std::string movedFolder = folder + " moved";
    if (!disk.write_cut() || std::rename(folder.c_str(), movedFolder.c_str()) != 0) {
        ++counts.movedFailedOpens;
        problem(counts, where + ": the cut could not be put on the disk with the folder moved");
        return;
    }
    ++counts.movedOpens;
    if (!opens_as_the_model(movedFolder + "/" + wz_filename(doc), model, pending, begun, counts.movedFailedOpens,
                            counts, where + " (folder moved)"))
        ++counts.movedLost;
}

} // namespace

// The worker: run under strace by the test below.
TEST(WZDatabasePowerCut, DISABLED_Worker)
{
    const std::string root = root_from_environment();
    ASSERT_FALSE(root.empty());
    use_root_folders(root);
    mark("start");
    // The worker holds each document's lock, as its window does, and a
    // third document of its own tries a Save As onto one of them every
    // sixth step: refused, it keeps its own name and lock, and writes
    // nothing there.
    WZLockFile locks[2];
    for (int which = 0; which < 2; ++which)
        ASSERT_EQ(WZErrC_ok, locks[which].lock(which == 1 ? linked_document(root) : document(root, which), false));
    const std::string saverPath = root + "/saver/saver.zavozar";
    WZLockFile saverLock;
    ASSERT_EQ(WZErrC_ok, saverLock.lock(saverPath, false));
    WZDatabase saver("T");
    ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return saver.create(saverPath, false); }));
    WZDatabase first("T");
    WZDatabase second("T");
    WZDatabase* const dbs[2] = {&first, &second};
    for (int which = 0; which < 2; ++which) {
        mark(std::to_string(which) + " B c 0 -");
        const std::string path = which == 1 ? linked_document(root) : document(root, which);
        ASSERT_EQ(WZErrC_ok, dbtest::value_of([&] { return dbs[which]->create(path, false); }));
        mark(std::to_string(which) + " E");
    }
    std::mt19937 random(20261213);
    for (int n = 0; n < C_Steps; ++n) {
        const int which = static_cast<int>(random() % 2);
        WZDatabase& db = *dbs[which];
        const Notes notes = notes_of(db);
        const int roll = static_cast<int>(random() % 100);
        Step step;
        if (roll < 40 || notes.size() < 3) {
            step = {'a', db.next_id(), "n" + std::to_string(n)};
        } else if (roll < 55) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {'e', it->first, "e" + std::to_string(n)};
        } else if (roll < 65) {
            auto it = notes.begin();
            std::advance(it, random() % notes.size());
            step = {'d', it->first, "-"};
        } else if (roll < 78 && db.can_undo()) {
            step = {'u', 0, "-"};
        } else if (roll < 88 && db.can_redo()) {
            step = {'r', 0, "-"};
        } else if (roll < 94) {
            step = {'S', db.next_id(), "s" + std::to_string(n)};
        } else {
            step = {'s', 0, "-"};
        }
        mark(std::to_string(which) + " B " + step.kind + " " + std::to_string(step.id) + " " + step.text);
        const int ret = dbtest::run_step(db, step);
        ASSERT_FALSE(iswzwarn(ret)) << dbtest::take_error_text();
        mark(std::to_string(which) + " E");
        if (n % 6 == 5) {
            const std::string held = n % 12 == 5 ? document(root, 0) : linked_document(root);
            const int savedAs = dbtest::value_of([&] { return saver.save_as(held, false, saverLock); });
            ASSERT_TRUE(iswzwarn(savedAs) && saver.get_filename() == saverPath) << "a Save As onto " << held;
            get_wzerror()->clear_all();
        }
    }
    mark("end");
}

// The checker: replays the record of the worker, see the top of the file.
TEST(WZDatabasePowerCut, DISABLED_Checker)
{
    const std::string root = root_from_environment();
    const char* tracePath = std::getenv(C_TraceVariable);
    ASSERT_FALSE(root.empty());
    ASSERT_NE(tracePath, nullptr);
    use_root_folders(root);
    std::ifstream trace(tracePath);
    ASSERT_TRUE(trace.is_open());

    Disk disk(root);
    // The folders the test made before the worker started.
    for (const char* folder : {"/data", "/cache", "/docs"})
        disk.make(root + folder, true);
    for (const char* folder : C_DocFolders)
        disk.make(root + folder, true);
    std::map<int, OpenFile> files;
    std::map<int, int> folders; // open folder fds and their nodes
    bool started = false;
    // Of each document: made, its steps completed and the model of its
    // notes. One step is under way at a time, of the document `changing`.
    bool created[2] = {false, false};
    int completed[2] = {0, 0};
    Model model[2];
    bool pending = false;
    int changing = 0;
    Step begun;
    Counts counts;
    int callNumber = 0;
    // A path given to a call: absolute, or relative to the fd's folder.
    const auto path_at = [](const std::string& dirArg, const std::string& path) {
        if (!path.empty() && path[0] == '/')
            return path;
        std::string dir;
        fd_of(dirArg, &dir);
        return dir + "/" + path;
    };
    const auto ok = [](const Call& call) { return call.result.compare(0, 1, "-") != 0; };
    std::string line;
    while (std::getline(trace, line)) {
        Call call;
        if (!parse_call(line, call) || !ok(call))
            continue;
        ++callNumber;
        const std::string& name = call.name;
        if (name == "write" || name == "pwrite64") {
            const std::string& data = call.args[1];
            if (data.size() >= 3 && data.compare(data.size() - 3, 3, "...") == 0 && data.rfind(C_Marker, 0) != 0)
                FAIL() << "a write longer than the record keeps: raise strace's -s";
            if (data.rfind(C_Marker, 0) == 0) {
                std::istringstream fields(data.substr(std::string(C_Marker).size()));
                std::string word;
                fields >> word;
                if (word == "start") {
                    started = true;
                    disk.sync_all();
                    continue;
                }
                if (word == "end")
                    break;
                changing = word == "1" ? 1 : 0;
                fields >> word;
                if (word == "B") {
                    begun = Step();
                    fields >> begun.kind >> begun.id >> begun.text;
                    pending = true;
                } else if (word == "E" && pending) {
                    if (begun.kind == 'c')
                        created[changing] = true;
                    model[changing].apply(begun);
                    pending = false;
                    ++completed[changing];
                }
                continue;
            }
            const int fd = fd_of(call.args[0]);
            const auto it = files.find(fd);
            if (it == files.end())
                continue;
            const long written = std::atol(call.result.c_str());
            Node& node = disk.node(it->second.node);
            long at = it->second.append ? static_cast<long>(node.data.size()) : it->second.offset;
            if (name == "pwrite64")
                at = std::atol(call.args[3].c_str());
            if (static_cast<long>(node.data.size()) < at)
                node.data.resize(static_cast<size_t>(at), '\0');
            node.data.replace(static_cast<size_t>(at), static_cast<size_t>(written), data, 0,
                              static_cast<size_t>(written));
            if (name == "write")
                it->second.offset = at + written;
        } else if (name == "openat" || name == "open" || name == "creat") {
            std::string path;
            const int fd = fd_of(call.result, &path);
            if (!disk.inside(path))
                continue;
            const std::string flags = name == "creat" ? "O_CREAT|O_TRUNC" : call.args[name == "openat" ? 2 : 1];
            int node = disk.find(path);
            if (node < 0) {
                if (flags.find("O_CREAT") == std::string::npos)
                    FAIL() << "opened a file the record never made: " << path;
                node = disk.make(path, false);
                ASSERT_GE(node, 0) << disk.failure();
            }
            if (disk.node(node).dir) {
                folders[fd] = node;
                continue;
            }
            if (flags.find("O_TRUNC") != std::string::npos)
                disk.node(node).data.clear();
            files[fd] = {node, flags.find("O_APPEND") != std::string::npos, 0};
        } else if (name == "close") {
            const int fd = fd_of(call.args[0]);
            files.erase(fd);
            folders.erase(fd);
        } else if (name == "lseek") {
            const auto it = files.find(fd_of(call.args[0]));
            if (it != files.end())
                it->second.offset = std::atol(call.result.c_str());
        } else if (name == "ftruncate" || name == "truncate") {
            int node = -1;
            if (name == "ftruncate") {
                const auto it = files.find(fd_of(call.args[0]));
                node = it == files.end() ? -1 : it->second.node;
            } else {
                node = disk.find(call.args[0]);
            }
            if (node >= 0)
                disk.node(node).data.resize(static_cast<size_t>(std::atol(call.args[1].c_str())), '\0');
        } else if (name == "fsync" || name == "fdatasync") {
            const int fd = fd_of(call.args[0]);
            const auto file = files.find(fd);
            const auto folder = folders.find(fd);
            if (file != files.end())
                disk.node(file->second.node).synced = disk.node(file->second.node).data;
            else if (folder != folders.end())
                disk.node(folder->second).syncedEntries = disk.node(folder->second).entries;
            else
                continue;
            if (!started)
                continue;
            // A cut right after this call.
            ASSERT_TRUE(disk.write_cut());
            // The first document is also opened with its folder renamed, the
            // second one's left where it is.
            for (int which = 0; which < 2; ++which) {
                const bool byLink = which == 1 && callNumber % 3 == 0;
                check_cut(disk, document(root, which), byLink ? linked_document(root) : document(root, which),
                          completed[which], model[which], pending && which == changing, begun, created[which],
                          /*moved=*/which == 0, counts,
                          std::to_string(callNumber) + " (" + C_DocFolders[which] + (byLink ? ", by a link" : "")
                              + ")");
            }
        } else if (name == "rename" || name == "renameat" || name == "renameat2") {
            const bool at = name != "rename";
            const std::string from = at ? path_at(call.args[0], call.args[1]) : call.args[0];
            const std::string to = at ? path_at(call.args[2], call.args[3]) : call.args[1];
            if (!disk.inside(from) && !disk.inside(to))
                continue;
            const int node = disk.find(from);
            ASSERT_GE(node, 0) << "renamed a file the record never made: " << from;
            disk.remove(from);
            disk.name(to, node);
        } else if (name == "link" || name == "linkat") {
            const bool at = name == "linkat";
            const std::string from = at ? path_at(call.args[0], call.args[1]) : call.args[0];
            const std::string to = at ? path_at(call.args[2], call.args[3]) : call.args[1];
            if (!disk.inside(to))
                continue;
            const int node = disk.find(from);
            ASSERT_GE(node, 0) << "linked a file the record never made: " << from;
            disk.name(to, node);
        } else if (name == "unlink" || name == "unlinkat" || name == "rmdir") {
            const std::string path = name == "unlinkat" ? path_at(call.args[0], call.args[1]) : call.args[0];
            disk.remove(path);
        } else if (name == "mkdir" || name == "mkdirat") {
            const std::string path = name == "mkdirat" ? path_at(call.args[0], call.args[1]) : call.args[0];
            if (disk.inside(path) && disk.find(path) < 0) {
                ASSERT_GE(disk.make(path, true), 0) << disk.failure();
            }
        } else if (name == "writev" || name == "symlink" || name == "symlinkat") {
            const int fd = name == "writev" ? fd_of(call.args[0]) : -1;
            if (name != "writev" || files.count(fd) != 0)
                FAIL() << "a call the checker does not follow: " << line;
        }
    }
    ASSERT_TRUE(started) << "the worker never started";
    // The state the worker left, cut after its end.
    disk.sync_all();
    std::printf("%scounts %d %d %d %d %d %d %d %d\n", C_Marker, counts.cuts, counts.opens, counts.checked, counts.lost,
                counts.failedOpens, counts.movedOpens, counts.movedLost, counts.movedFailedOpens);
    if (!counts.firstProblem.empty())
        std::printf("%sproblem %s\n", C_Marker, counts.firstProblem.c_str());
}

// The test: runs the worker under strace, then the checker over its record.
TEST(WZDatabasePowerCut, NoSyncedCompletedOperationIsLostAndEveryStateOpens)
{
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (./build.sh test installs it)";
    const std::string root = wztest::temp_dir() + "/power";
    for (const char* folder : {"/data", "/cache", "/docs"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + folder)));
    for (const char* folder : C_DocFolders)
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + folder)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(wz_dirname(linked_document(root)))));
    ASSERT_EQ(0, ::symlink(document(root, 1).c_str(), linked_document(root).c_str()));
    const std::string trace = wztest::temp_dir() + "/trace.txt";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(C_RootVariable, QString::fromStdString(root));
    environment.insert(C_TraceVariable, QString::fromStdString(trace));
    // The leak checker cannot stop the threads of a traced process.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    const QString program = QFile::symLinkTarget("/proc/self/exe");

    QProcess worker;
    worker.setProcessEnvironment(environment);
    worker.setProcessChannelMode(QProcess::MergedChannels);
    worker.start(strace,
                 {"-o", QString::fromStdString(trace), "-qq", "-xx", "-y", "-s", "4194304", "-e", "signal=none", "-e",
                  "trace=open,openat,creat,write,pwrite64,writev,lseek,ftruncate,truncate,fsync,fdatasync,"
                  "rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat,rmdir,close,symlink,"
                  "symlinkat",
                  program, "--gtest_also_run_disabled_tests", "--gtest_filter=WZDatabasePowerCut.DISABLED_Worker"});
    ASSERT_TRUE(worker.waitForFinished(300000));
    const std::string workerOutput = worker.readAll().toStdString();
    if (worker.exitCode() != 0 && workerOutput.find(C_Marker) == std::string::npos)
        GTEST_SKIP() << "strace could not trace the worker here:\n" << workerOutput;
    ASSERT_EQ(0, worker.exitCode()) << workerOutput;

    QProcess checker;
    checker.setProcessEnvironment(environment);
    checker.setProcessChannelMode(QProcess::MergedChannels);
    checker.start(program, {"--gtest_also_run_disabled_tests", "--gtest_filter=WZDatabasePowerCut.DISABLED_Checker"});
    ASSERT_TRUE(checker.waitForFinished(600000));
    const std::string output = checker.readAll().toStdString();
    ASSERT_EQ(0, checker.exitCode()) << output;
    const size_t at = output.find(std::string(C_Marker) + "counts ");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream counts(output.substr(at + std::string(C_Marker).size() + 7));
    int cuts = 0, opens = 0, checked = 0, lost = 0, failedOpens = 0, movedOpens = 0, movedLost = 0,
        movedFailedOpens = 0;
    counts >> cuts >> opens >> checked >> lost >> failedOpens >> movedOpens >> movedLost >> movedFailedOpens;
    std::cout << "power cuts: " << cuts << " cut points, " << opens << " opens, " << checked
              << " completed operations checked, " << lost << " lost, " << failedOpens << " opens failed; "
              << "with the folder moved: " << movedOpens << " opens, " << movedLost << " lost, " << movedFailedOpens
              << " opens failed\n";
    EXPECT_GE(cuts, 100);
    EXPECT_GT(opens, 0);
    EXPECT_EQ(0, lost) << output;
    EXPECT_EQ(0, failedOpens) << output;
    EXPECT_GT(movedOpens, 0);
    EXPECT_EQ(0, movedLost) << output;
    EXPECT_EQ(0, movedFailedOpens) << output;
}
