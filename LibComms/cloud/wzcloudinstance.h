#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class WZCloudFile;
class WZReferenceClock;

// The live handle behind one external copy: a type code and a file name
// turned into a cloud file handle of the right kind ('l' the shared folder,
// 'g' the web drive's mirror folder; 'i' and 'n' have none here), to which
// every question, read and write is forwarded. Without a handle the copy is
// unavailable: no data, an empty read, a write that writes nothing.
class WZCloudInstance
{
public:
    enum E_FileType { E_WebDrive = 'g', E_ICloud = 'i', E_SharedFolder = 'l', E_None = 'n' };

    WZCloudInstance();
    // A copy owns a handle of its own (set_file with the other's type and name).
    WZCloudInstance(const WZCloudInstance& other);
    virtual ~WZCloudInstance();

    WZCloudInstance& operator=(const WZCloudInstance& other);
    // Type and name only; the handles take no part.
    bool operator==(const WZCloudInstance& other) const;
    bool operator!=(const WZCloudInstance& other) const { return !(*this == other); }
    // Type 'n' and no name; an existing handle is left alone.
    void set_defaults(bool base = true);
    virtual void dump(std::ostream& out, int indent) const;

    // A new type drops the handle and makes one of the new kind (creating
    // its folder service when missing); the same type keeps the handle.
    // The handle is then given the name (it keeps the base name).
    int set_file(E_FileType type, const std::string& name);
    // Renames the handle only; the instance's own name follows set_file.
    void set_filename(const std::string& name);

    bool is_available() const;
    bool download_in_progress() const;
    bool upload_in_progress() const;
    bool init_in_progress() const;
    // A push now would be undone by a download under way (see
    // WZCloudFile::push_waits); false without a handle.
    bool push_waits() const;
    // A push the target refused waits for its next try there (see
    // WZCloudFile::push_refused), and its try now; nothing without a handle.
    bool push_refused() const;
    void retry_push();
    // 0 initialising, 1 unavailable (also without a handle), 2 downloading,
    // 3 uploading, 4 ready.
    int get_state() const;
    bool has_new_data() const;
    std::string read();
    // The text with the host whose copy it is.
    std::string read(std::string& host);
    // Refuses the host's copy as last read: logged once, not read again
    // until it changes; `told`: the caller has told the user.
    void reject(const std::string& host, const std::string& why, bool told = false);
    // The host's copy as last read was taken, and the copies of other
    // hosts that do not read (see WZCloudFile); nothing without a handle.
    void accept(const std::string& host);
    std::vector<std::pair<std::string, std::string>> take_untold_copies();
    bool has_unread_copy() const;
    int write(const std::string& text);
    std::string get_name() const;
    std::string debug_info() const;
    // Whether the target's index, read in this run, lists a copy of this
    // file written by the host: 1 listed, 0 not listed, -1 not known (no
    // handle, or the index has not been read yet).
    int lists_copy(const std::string& host) const;
    // The database file names the target's index lists (for a choice of
    // copies to open); empty without a handle.
    std::vector<std::string> file_list() const;
    // The judge of this clock of the target's folder service (see
    // WZCloudService::reference_clock); null for a kind without one.
    WZReferenceClock* reference_clock() const;

    E_FileType get_type() const { return m_fileType; }
    const std::string& get_filename() const { return m_fileName; }
    bool has_handle() const { return m_cloudFile != nullptr; }

    // 'l', 'i' and 'g' stay, every other value is 'n'.
    static E_FileType to_file_type(int type);
    // Types whose copies are named after the database file: 'g' and 'i'.
    static bool filename_based(int type);
    // Asks the platform's cloud storage to refresh; nothing on this platform.
    static void refresh_cloud();

private:
    WZCloudFile* m_cloudFile;
    E_FileType m_fileType;
    std::string m_fileName;
};

std::ostream& operator<<(std::ostream& out, const WZCloudInstance& instance);
