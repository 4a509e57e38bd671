/*
 * Turns the drive's JSON reply into a list of files with one entry per title, in two passes. The
 * first checks the items and refuses the reply at the first bad one; the second runs only on a
 * fully checked reply, skips unusable items and merges those of the same title.
 */
#include "LibComms/web/wzdrivelisting.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <map>

namespace {

// The drive's times are universal time ("...Z").
WZDate from_iso(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    WZDate date(WZDate::E_Blank);
    // Whole seconds only: 10:00:00.200 and 10:00:00.900 become equal times, and read then decides
    // by id.
    if (time.isValid())
        date.set_time_t(static_cast<long>(time.toSecsSinceEpoch()), WZDate::C_LocalTime);
    return date;
}

// The entry's value of the key has the type, or is absent when it may be.
bool typed(const QJsonObject& item, const char* key, QJsonValue::Type type, bool needed)
{
    const QJsonValue value = item.value(QLatin1String(key));
    // A JSON null is not undefined, so a key given as null is refused even where the key may be
    // absent.
    return value.type() == type || (!needed && value.isUndefined());
}

bool well_formed(const QJsonValue& value)
{
    const QJsonObject item = value.toObject();
    return value.isObject() && typed(item, "id", QJsonValue::String, true) && !item.value("id").toString().isEmpty()
           && typed(item, "title", QJsonValue::String, true) && typed(item, "modifiedDate", QJsonValue::String, false)
           && typed(item, "downloadUrl", QJsonValue::String, false)
           && typed(item, "explicitlyTrashed", QJsonValue::Bool, false)
           && typed(item, "md5Checksum", QJsonValue::String, false);
}

// The MD5 digest of the content, in lower-case hexadecimal; empty when the
// entry gives none or not one of 32 hexadecimal digits.
std::string md5_of(const QJsonObject& item)
{
    const QString text = item.value("md5Checksum").toString().toLower();
    if (text.size() != 32)
        return std::string();
    for (const QChar c : text) {
        if (!c.isDigit() && (c < QChar('a') || c > QChar('f')))
            return std::string();
    }
    return text.toStdString();
}

} // namespace

bool WZDriveListing::read(const QByteArray& body)
{
    // Cleared before any check, so a refused reply never leaves the entries of an earlier one.
    m_entries.clear();
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject() || !document.object().value("items").isArray())
        return false;
    const QJsonArray items = document.object().value("items").toArray();
    for (const QJsonValue& value : items) {
        if (!well_formed(value))
            return false;
    }
    // Maps a title to its index in m_entries; an index stays valid when push_back moves the
    // entries, a pointer would not.
    std::map<std::string, size_t> at;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.value("explicitlyTrashed").toBool(false) || item.value("downloadUrl").toString().isEmpty())
            continue;
        Entry entry{item.value("title").toString().toStdString(), item.value("id").toString().toStdString(),
                    from_iso(item.value("modifiedDate").toString()), md5_of(item)};
        const auto found = at.find(entry.title);
        if (found == at.end()) {
            at[entry.title] = m_entries.size();
            m_entries.push_back(entry);
            continue;
        }
        Entry& held = m_entries[found->second];
        // At equal times, ids "a" and "b" leave "b" whichever came first. The winner takes over
        // the held slot, so the indexes in the map stay right.
        if (entry.modified > held.modified || (entry.modified == held.modified && entry.id > held.id))
            held = entry;
    }
    return true;
}
