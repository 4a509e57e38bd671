#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

template <class T>
class WZPtrArray;
template <class T, class K>
class WZPtrArrayIndex;

class WZObject;
class WZObjectIndexEntry;
class WZSerialisationEntry;
class WZLineReader;
class WZConnectionData;
class WZSignalVoid;
class WZSignalInt;
class WZSignalObject;
class WZSrl;

// Makes a new default object of a class (source null) or a copy of source,
// which must be of the class. The caller owns the object stored in out.
typedef int (*WZCreateFn)(WZObject*& out, const WZObject* source);

// Base of every stored class: run-time class id from the class registry, the
// entries of the last block read (kept and written back when no member takes
// them), the tagged text serialisation and a small signal mechanism.
class WZObject
{
public:
    typedef int (WZObject::*VoidSlot)();
    typedef int (WZObject::*IntSlot)(int);
    typedef int (WZObject::*ObjectSlot)(WZObject*);

    static int WZErrC_ObjectFuncNotRegistered;
    static int WZErrC_ObjectUnknown;
    static int WZErrC_ObjectNotRegistered;

    static const std::string C_EmptyString;
    static const char C_PrefixSep = '+';
    static bool G_PurgeUnhandled;

    WZObject();
    WZObject(const WZObject& other);
    virtual ~WZObject();

    WZObject& operator=(const WZObject& other);
    bool operator==(const WZObject& other) const;
    bool operator!=(const WZObject& other) const { return !(*this == other); }
    void set_defaults(bool base = true);

    virtual void dump(std::ostream& out, int indent) const;
    // Reads (in given) or writes (out given) the class's members; the root does nothing.
    [[nodiscard]] virtual int serialise(std::istream* in, std::ostream* out, const std::string& prefix, int flags);
    virtual void register_wzobject();

    // Class registry.
    void register_objectname(const std::string& className, WZCreateFn createFn);
    static int get_id_from_name(const std::string& className);
    int get_class_index_entry(const std::string& className, WZObjectIndexEntry*& entry) const;
    std::string get_class_name() const;
    int get_class_id() const { return m_classId; }
    WZObject* clone_class() const;

    // Signals (called on the receiver to connect, on the sender to emit).
    int connect_signal(WZObject* sender, const WZSignalVoid& signal, VoidSlot slot);
    int connect_signal(WZObject* sender, const WZSignalInt& signal, IntSlot slot);
    int connect_signal(WZObject* sender, const WZSignalObject& signal, ObjectSlot slot);
    // Slots that are member functions of a class derived from WZObject.
    template <class R>
    int connect_signal(WZObject* sender, const WZSignalVoid& signal, int (R::*slot)())
    {
        return connect_signal(sender, signal, static_cast<VoidSlot>(slot));
    }
    template <class R>
    int connect_signal(WZObject* sender, const WZSignalInt& signal, int (R::*slot)(int))
    {
        return connect_signal(sender, signal, static_cast<IntSlot>(slot));
    }
    template <class R>
    int connect_signal(WZObject* sender, const WZSignalObject& signal, int (R::*slot)(WZObject*))
    {
        return connect_signal(sender, signal, static_cast<ObjectSlot>(slot));
    }
    int emit_signal(const WZSignalVoid& signal);
    int emit_signal(const WZSignalInt& signal, int value);
    int emit_signal(const WZSignalObject& signal, WZObject* object);
    int remove_connections(WZObject* other);
    void block_signals(bool block);
    WZConnectionData* get_connection_data() const { return m_connectionData; }

    // Block operations of the text form. Their results are error values a
    // caller must look at, as are the member operations' below.
    [[nodiscard]] int write_class(std::ostream& out, int flags) const;
    [[nodiscard]] static int read_class(std::istream& in, WZObject** created, WZObject* into, int flags);
    [[nodiscard]] static int read_class(std::istream& in, WZObject*& created, int flags);
    [[nodiscard]] int read_class(std::istream& in, int flags);
    [[nodiscard]] int read_class_entries(std::istream& in);
    // The same from a line reader (serialise is handed the reader's stream).
    [[nodiscard]] static int read_class(WZLineReader& in, WZObject** created, WZObject* into, int flags);
    // The next block as a new object of the class it names, owned by created
    // from the moment it is made: on a failure or a throw part way through
    // the record, the half-read object is deleted with created. Null when no
    // block is left (WZErrC_okEndOfFile).
    [[nodiscard]] static int read_class(WZLineReader& in, std::unique_ptr<WZObject>& created, int flags);
    [[nodiscard]] static int read_class(std::istream& in, std::unique_ptr<WZObject>& created, int flags);
    [[nodiscard]] int read_class_entries(WZLineReader& in);
    // The object's block as text; a warning or worse of its write is passed
    // on and leaves `text` as it was.
    [[nodiscard]] int object_to_string(std::string& text, int flags) const;
    [[nodiscard]] static int object_from_string(const std::string& text, WZObject*& created, int flags);
    [[nodiscard]] static int object_from_string(const std::string& text, std::unique_ptr<WZObject>& created, int flags);
    [[nodiscard]] int object_from_string(const std::string& text, int flags);
    [[nodiscard]] int derived_assign(const WZObject& other, int flags);
    bool derived_compare(const WZObject& other, int flags) const;
    int selftest_serialisation(bool compare, int flags, std::ostream* log, WZObject* into);
    static void make_ctag(const std::string& prefix, const std::string& tag, std::string& ctag);
    static std::string strip_prefix(const std::string& tag);
    static void set_purge_unhandled(bool purge);

    // Member operations, called by the classes' serialise.
    [[nodiscard]] int serialise_string(std::istream* in, std::ostream* out, const std::string& prefix,
                                       const std::string& tag, std::string& value, bool skipEmpty);
    // The tag is read where it lies, a string's or a text in the caller's
    // code (most are): no string is made of it for a read.
    [[nodiscard]] int serialise_value(std::istream* in, std::ostream* out, const std::string& prefix,
                                      std::string_view tag, WZSrl& adaptor, bool bareTagFallback = false);
    [[nodiscard]] int serialise_value(std::istream* in, std::ostream* out, const std::string& prefix,
                                      std::string_view tag, WZSrl&& adaptor, bool bareTagFallback = false)
    {
        return serialise_value(in, out, prefix, tag, adaptor, bareTagFallback);
    }
    [[nodiscard]] int serialise_object(std::istream* in, std::ostream* out, const std::string& prefix,
                                       const std::string& tag, WZSrl& adaptor);
    [[nodiscard]] int serialise_object(std::istream* in, std::ostream* out, const std::string& prefix,
                                       const std::string& tag, WZSrl&& adaptor)
    {
        return serialise_object(in, out, prefix, tag, adaptor);
    }
    [[nodiscard]] int serialise_string_vector(std::istream* in, std::ostream* out, const std::string& prefix,
                                              const std::string& tag, std::vector<std::string>& values);
    [[nodiscard]] int serialise_string_array(std::istream* in, std::ostream* out, const std::string& prefix,
                                             const std::string& tag, WZPtrArray<std::string>& values);
    [[nodiscard]] int serialise_data(std::istream* in, std::ostream* out, WZPtrArray<std::string>& lines);
    [[nodiscard]] int serialise_string_maparray(std::istream* in, std::ostream* out, const std::string& prefix,
                                                const std::string& tag, WZPtrArrayIndex<std::string, std::string>& map,
                                                bool replace);

    // The kept (unhandled) entries.
    int get_nserentries() const;
    WZSerialisationEntry* get_serentry(int index) const;
    void remove_serentry(int index);
    void clear_unhandled_data();
    [[nodiscard]] int write_unhandled_data(int classId, std::ostream& out) const;
    [[nodiscard]] int save_unhandled_line(const std::string& line, std::istream& in);
    // The tag of a kept entry that a member of the object's own class reads:
    // the block held that field more than once, the member took the first
    // and the rest were kept, to be written after the fields and read in
    // the first one's place the next time. Empty when there is none (at
    // once when nothing is kept, the usual case). flags are the layout
    // flags the object was read with. Raises nothing.
    std::string repeated_field(int flags) const;

protected:
    WZPtrArray<WZSerialisationEntry>* m_readEntries;
    WZConnectionData* m_connectionData;
    int m_classId;

private:
    WZConnectionData& connection_data();
    // The block reader behind the read_class forms: into an existing object
    // (into) or a new one held by *created as soon as it is made.
    [[nodiscard]] static int read_block(WZLineReader& in, std::unique_ptr<WZObject>* created, WZObject* into,
                                        int flags);
};

std::ostream& operator<<(std::ostream& out, const WZObject& object);

// Registers a class name with its create function during static initialisation.
class WZObjectPreReg
{
public:
    WZObjectPreReg(const std::string& className, WZCreateFn createFn);
};
