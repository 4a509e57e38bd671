#pragma once

#include "LibDate/date/wzdate.h"
#include "LibObject/object/wzobject.h"

#include <iosfwd>
#include <string>

// The record of one host's writes merged into this database from an
// external copy: the host name, the write time last merged and a digest of
// that copy's text (stored only when known), which tells a second write in
// the same second from the one merged. The write time is the write's stamp,
// which orders it; its clock is what the user is shown (stored only when
// it is not the stamp, see WZDatabase::stamp_change).
class WZExternalDBMerge : public WZObject
{
public:
    WZExternalDBMerge();
    WZExternalDBMerge(const std::string& host, const WZDate& write);
    WZExternalDBMerge(const WZExternalDBMerge& other);
    ~WZExternalDBMerge() override;

    WZExternalDBMerge& operator=(const WZExternalDBMerge& other);
    bool operator==(const WZExternalDBMerge& other) const;
    bool operator!=(const WZExternalDBMerge& other) const { return !(*this == other); }
    void set_defaults(bool base);

    void dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags) override;
    void register_wzobject() override;
    static int create_wzobject(WZObject*& out, const WZObject* source);

    const std::string& get_host() const { return m_host; }
    const WZDate& get_write() const { return m_write; }
    // When the write was made by its host's clock.
    const WZDate& get_write_clock() const { return m_writeClock.is_ok() ? m_writeClock : m_write; }
    // The write's stamp and its clock reading (blank or invalid: the stamp's).
    void set_write(const WZDate& write, const WZDate& clock);
    // The clock reading kept beside a stamp: blank when it is the stamp's
    // (equal to it, blank or invalid), so that only a differing one is
    // stored.
    static WZDate clock_beside(const WZDate& stamp, const WZDate& clock);
    const std::string& get_digest() const { return m_digest; }
    void set_digest(const std::string& digest) { m_digest = digest; }

private:
    std::string m_host;
    WZDate m_write;
    WZDate m_writeClock;
    std::string m_digest;
};
