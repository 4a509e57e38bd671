#include "LibComms/web/wzwebservice.h"

#include "LibComms/cloud/wzcloudservice.h"
#include "LibComms/cloud/wztempname.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzdirectory.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/log/wzlog.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>

#include <ostream>
#include <set>
#include <sstream>

WZWebService::WZWebService()
    : QObject(nullptr)
    , m_file(true)
{
    m_timer.setSingleShot(false);
    set_defaults(false);
}

WZWebService::WZWebService(const WZWebService& other)
    : QObject(nullptr)
    , WZErrorBase(other)
    , m_file(true)
{
    m_timer.setSingleShot(false);
    set_defaults(false);
    *this = other;
}

WZWebService::~WZWebService() = default;

WZWebService& WZWebService::operator=(const WZWebService& other)
{
    if (this != &other) {
        m_file = other.m_file;
        m_dir = other.m_dir;
        m_scanCount = other.m_scanCount;
        m_records = other.m_records;
        m_recordsText = other.m_recordsText;
    }
    return *this;
}

bool WZWebService::operator==(const WZWebService& other) const
{
    return m_file == other.m_file && m_dir == other.m_dir && m_scanCount == other.m_scanCount;
}

void WZWebService::set_defaults(bool)
{
    m_file.clear();
    m_dir.clear();
    m_scanCount = 0;
    m_started = false;
    m_listed = false;
    m_records.clear();
    m_recordsText.clear();
    connect(&m_timer, &QTimer::timeout, this, &WZWebService::timer_triggred,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(this, &WZWebService::wake_up_signal, this, &WZWebService::timer_triggred,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

std::ostream& WZWebService::dump(std::ostream& os, int indent) const
{
    WZDump dump("WZWebService", os, indent);
    for (int i = 0; i < m_file.size(); ++i) {
        dump.write_heading("m_file", i);
        m_file[i]->dump(dump.get_stream(), indent + 1);
    }
    dump.add_entry("m_dir", m_dir);
    return os;
}

namespace {

std::string encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string decoded(const std::string& text)
{
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The records' file: a line per file, "<name> <id> <digest> <remote time>
// <written>", the name and id percent-encoded, the MD5 digests in
// hexadecimal and the time in its stored form ("-" for any field that has
// no value). An earlier build wrote the first four fields only, and reads
// a line without a digest as no record.
std::string hex_or_dash(const QByteArray& digest)
{
    return digest.isEmpty() ? std::string("-") : digest.toHex().toStdString();
}

QByteArray digest_of(const std::string& field)
{
    const QByteArray digest = QByteArray::fromHex(QByteArray::fromStdString(field));
    return digest.size() == 16 ? digest : QByteArray();
}

std::string records_text(const std::map<std::string, WZWebFile::Record>& records)
{
    std::string text;
    for (const auto& entry : records) {
        const WZWebFile::Record& record = entry.second;
        text += encoded(entry.first) + " " + (record.id.empty() ? "-" : encoded(record.id)) + " "
                + hex_or_dash(record.digest) + " "
                + (record.remote.is_ok() ? wzdate_stored_text(record.remote) : std::string("-")) + " "
                + hex_or_dash(record.written) + "\n";
    }
    return text;
}

// Reads the records' file; a line that is not a record is skipped (its
// file is then unknown, which the next listing settles).
std::map<std::string, WZWebFile::Record> read_records(const std::string& text)
{
    std::map<std::string, WZWebFile::Record> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, id, digest, remote, written;
        if (!(fields >> name >> id >> digest >> remote))
            continue;
        fields >> written; // absent in an earlier build's records
        WZWebFile::Record record;
        record.id = id == "-" ? std::string() : decoded(id);
        record.digest = digest_of(digest);
        record.written = digest_of(written);
        if (remote != "-")
            wzdate_parse_stored(remote, record.remote);
        name = decoded(name);
        if (WZWebFile::is_plain_name(name) && (!record.digest.isEmpty() || !record.written.isEmpty()))
            records[name] = record;
    }
    return records;
}

} // namespace

int WZWebService::initialise(const std::string& dir)
{
    m_dir = dir;
    m_records.clear();
    m_recordsText.clear();
    std::string text;
    if (!m_dir.empty() && wz_file_exists(records_path())
        && WZCloudService::read_file(records_path(), text, /*quiet=*/true) == WZErrC_ok) {
        m_records = read_records(text);
        m_recordsText = records_text(m_records);
    }
    return WZErrC_ok;
}

void WZWebService::save_records()
{
    for (int i = 0; i < m_file.size(); ++i) {
        WZWebFile::Record record;
        if (!m_file[i]->record(record))
            continue;
        WZWebFile::Record& kept = m_records[m_file[i]->get_filename()];
        // A noted write the drive now holds is sent.
        if (kept.written == record.digest)
            kept.written.clear();
        record.written = kept.written;
        kept = record;
    }
    const std::string text = records_text(m_records);
    if (m_dir.empty() || text == m_recordsText)
        return;
    WZWriteOptions options;
    options.tempName = WZTempName::of(records_path());
    std::string failure;
    if (wz_write_file_quietly(records_path(), text, options, &failure))
        m_recordsText = text;
    else
        WZCloudService::log("Could not keep the web drive's sync records: " + failure);
}

void WZWebService::note_written(const std::string& name, const std::string& text)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5);
    WZWebFile::Record& record = m_records[name];
    if (record.written == digest)
        return;
    record.written = digest;
    save_records();
}

QByteArray WZWebService::written_of(const std::string& name) const
{
    const auto found = m_records.find(name);
    return found != m_records.end() ? found->second.written : QByteArray();
}

void WZWebService::apply_rules(WZWebFile& file) const
{
    const std::string& name = file.get_filename();
    if (!m_rules.owned) {
        file.set_rules(WZWebFile::E_SendAnyChange, false);
        return;
    }
    const bool merged = m_rules.merged && m_rules.merge && m_rules.merged(name);
    file.set_rules(m_rules.owned(name) ? WZWebFile::E_SendWritten : WZWebFile::E_SendNothing, merged);
}

std::unique_ptr<QByteArray> WZWebService::merged_text(const WZWebFile& file, const QByteArray& remote) const
{
    if (!file.merges())
        return nullptr;
    std::string local;
    if (WZCloudService::read_file(file.get_pathname(), local, /*quiet=*/true) != WZErrC_ok)
        local.clear(); // nothing here to keep: the drive's text is taken
    const std::string merged = m_rules.merge(local, std::string(remote.constData(), remote.size()));
    return std::unique_ptr<QByteArray>(new QByteArray(QByteArray::fromStdString(merged)));
}

int WZWebService::start()
{
    m_started = true;
    m_poll.succeeded();
    m_timer.start(m_poll.current_wait());
    return WZ_PASS_ON(update());
}

int WZWebService::stop()
{
    m_timer.stop();
    return WZ_PASS_ON(update());
}

void WZWebService::wake_up()
{
    if (m_timer.isActive())
        emit wake_up_signal();
}

int WZWebService::update()
{
    int ret = WZ_PASS_ON(scan());
    if (iswzwarn(ret))
        return ret;
    for (int i = 0; i < m_file.size(); ++i) {
        // A merged file goes after the listing (see Rules).
        if (!m_file[i]->needs_push() || m_file[i]->merges())
            continue;
        ret = WZ_PASS_ON(push(*m_file[i]));
        if (iswzwarn(ret))
            return ret;
    }
    ret = WZ_PASS_ON(remote_start());
    if (iswzwarn(ret))
        return ret;
    return WZErrC_ok;
}

int WZWebService::scan()
{
    if (m_dir.empty() || !wz_dir_exists(m_dir))
        return WZErrC_ok;
    for (int i = 0; i < m_file.size(); ++i)
        m_file[i]->set_remove(true);
    WZDirectory dir(m_dir);
    int ret = WZ_PASS_ON(dir.load(false));
    if (iswzwarn(ret))
        return ret;
    std::set<std::string> names;
    for (int i = 0; i < dir.get_nfiles(); ++i)
        names.insert(dir.get_file_by_index(i)->get_filename());
    const WZTempName::Held held = [&names](const std::string& name) { return names.count(name) > 0; };
    for (int i = 0; i < dir.get_nfiles(); ++i) {
        const WZFile& entry = *dir.get_file_by_index(i);
        // Only plain files are mirrored: a folder or a link placed here by
        // hand would make the sync reach outside the folder.
        const QFileInfo info(QString::fromStdString(entry.get_pathname()));
        if (!info.isFile() || info.isSymLink())
            continue;
        WZWebFile* known = find_path(entry.get_pathname());
        // A file the sync knows (mirrored, or written and noted) is no
        // temporary one, whatever its name looks like.
        if (known == nullptr && m_records.count(entry.get_filename()) == 0
            && WZTempName::is_temporary(entry.get_filename(), held)) {
            // Left by a write killed before its rename: the first scan of
            // a run removes it (no write of this run can be under way yet).
            if (m_scanCount == 0)
                (void)WZ_CATCH_VALUE(wz_delete_file(entry.get_pathname(), false)); // tried again next run
            continue;
        }
        if (known != nullptr) {
            apply_rules(*known);
            (void)known->update(entry, false, written_of(known->get_filename())); // always WZErrC_ok
            continue;
        }
        WZWebFile* added = new WZWebFile(entry);
        apply_rules(*added);
        m_file.push_back(added);
        const auto record = m_records.find(added->get_filename());
        if (record != m_records.end())
            added->resume(record->second);
        else
            added->not_recorded();
    }
    for (int i = m_file.size() - 1; i >= 0; --i) {
        if (m_file[i]->needs_remove())
            m_file.remove(i);
    }
    ++m_scanCount;
    return WZErrC_ok;
}

int WZWebService::remote_complete()
{
    // A file whose last download failed comes after the others: one that
    // keeps failing (too slow, cut short) must not hold back every other
    // pull, the index among them; and it is tried again only once the wait
    // after failed downloads is over, not at every listing.
    WZWebFile* next = nullptr;
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->needs_pull() && !pull_waits(*m_file[i])
            && (next == nullptr || (next->pull_failed() && !m_file[i]->pull_failed())))
            next = m_file[i];
    }
    if (next == nullptr)
        return WZErrC_ok;
    const int ret = WZ_PASS_ON(pull(*next));
    if (iswzwarn(ret))
        return ret;
    // Only a pull that went out brings the poll's wait back.
    if (ret != WZErrC_ok)
        return WZErrC_ok;
    m_poll.succeeded();
    m_timer.setInterval(m_poll.current_wait());
    return WZErrC_ok;
}

bool WZWebService::pull_waits(const WZWebFile&) const
{
    return false;
}

bool WZWebService::newer_write_kept(WZWebFile& file)
{
    if (file.merges())
        return false;
    // A scan may have flagged the write already; else the file is looked
    // at now, as a scan would.
    if (file.get_state() == WZWebFile::E_Downloading)
        (void)file.update(WZFile(file.get_pathname()), false, written_of(file.get_filename())); // always ok
    if (file.get_state() == WZWebFile::E_Downloading)
        return false;
    WZCloudService::log("A download of " + file.get_filename()
                        + " came after this computer wrote it anew; the new write is kept and sent.");
    return true;
}

WZWebFile* WZWebService::find_file(const std::string& name) const
{
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->get_filename() == name)
            return m_file[i];
    }
    return nullptr;
}

WZWebFile* WZWebService::find_id(const std::string& id) const
{
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->get_id() == id)
            return m_file[i];
    }
    return nullptr;
}

WZWebFile* WZWebService::find_path(const std::string& path) const
{
    for (int i = 0; i < m_file.size(); ++i) {
        if (m_file[i]->get_pathname() == path)
            return m_file[i];
    }
    return nullptr;
}

bool WZWebService::is_downloading(const std::string& path) const
{
    const WZWebFile* file = find_path(path);
    return file != nullptr && file->is_downloading();
}

int WZWebService::push(WZWebFile&)
{
    return WZErrC_ok;
}

int WZWebService::pull(WZWebFile&)
{
    return WZErrC_ok;
}

int WZWebService::remote_start()
{
    return WZErrC_ok;
}

void WZWebService::timer_triggred()
{
    const int value = WZ_CATCH_VALUE(update());
    const int severity = wzhandle_error(value, WZErrSeverityWarning);
    if (severity <= WZErrSeverityWarnUser && m_timer.isActive())
        m_timer.start(m_poll.lengthen());
}

std::ostream& operator<<(std::ostream& os, const WZWebService& service)
{
    return service.dump(os, 0);
}
