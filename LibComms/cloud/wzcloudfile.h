#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class WZCloudService;

// The handle of one database file in one kind of synchronised folder: its
// state and the reads and writes through the kind's folder service.
class WZCloudFile
{
public:
    // get_state codes.
    enum E_State { E_Initialising = 0, E_Unavailable = 1, E_Downloading = 2, E_Uploading = 3, E_Ready = 4 };

    WZCloudFile();
    WZCloudFile(const WZCloudFile& other);
    virtual ~WZCloudFile();

    WZCloudFile& operator=(const WZCloudFile& other);
    bool operator==(const WZCloudFile& other) const;
    void set_defaults(bool base = true);

    virtual void dump(std::ostream& out, int indent) const;
    // Keeps the base name of the name (after the last "/" or "\").
    virtual void set_filename(const std::string& name);
    virtual bool is_available() const;
    virtual bool download_in_progress() const;
    virtual bool upload_in_progress() const;
    virtual bool init_in_progress() const;
    // A push now would be undone: a download runs of a file the push
    // writes. Here any download, for a kind that cannot tell which.
    virtual bool push_waits() const;
    // The target refused a push that now waits for its next try there (no
    // transfer runs); never for a kind that pushes only as it writes.
    virtual bool push_refused() const { return false; }
    // Tries such a push once more now.
    virtual void retry_push() {}
    virtual bool has_data() const;
    virtual std::string read();
    // The text of read, with the host whose copy it is, through the folder
    // service (read and no host for a kind without one).
    std::string read_from(std::string& host);
    // Refuses the host's copy as last read (see WZCloudService::reject_copy);
    // `told`: the caller has told the user.
    void reject(const std::string& host, const std::string& why, bool told = false);
    // The host's copy as last read was taken, and the copies of the other
    // hosts that do not read (see WZCloudService: accept_copy,
    // take_untold_copies, has_unread_copy); none for a kind without a
    // folder service.
    void accept(const std::string& host);
    std::vector<std::pair<std::string, std::string>> take_untold_copies();
    bool has_unread_copy() const;
    virtual int write(const std::string& text);
    virtual std::string get_name() const;
    virtual std::string debug_info() const;
    // The folder service behind the handle; null for a kind without one.
    virtual WZCloudService* service() const;

    // The first of unavailable, initialising, downloading, uploading that
    // applies, else ready.
    int get_state() const;
    const std::string& get_filename() const { return m_fileName; }

protected:
    std::string m_fileName;
};

std::ostream& operator<<(std::ostream& out, const WZCloudFile& file);
