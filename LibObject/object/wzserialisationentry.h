#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class WZObject;
class WZLineReader;

// One item of an object's block as read: a field line, a member object's
// block or a raw line. Also the writer of those line forms.
class WZSerialisationEntry
{
public:
    enum E_ReadMode { E_TaggedField = 0, E_TaggedClass = 1, E_RawData = 2 };

    static const char C_ClassStart = '{';
    static const char C_ClassEnd = '}';
    static const char C_MarkTagValue = '!';
    static const char C_MarkIncludedClass = '@';
    static const char C_Escape = '\\';
    static const char C_TagSeparator = '=';

    WZSerialisationEntry();
    WZSerialisationEntry(const WZSerialisationEntry& other);
    virtual ~WZSerialisationEntry();
    WZSerialisationEntry& operator=(const WZSerialisationEntry& other);
    bool operator==(const WZSerialisationEntry& other) const;
    bool operator!=(const WZSerialisationEntry& other) const { return !(*this == other); }
    void set_defaults(bool base = true);

    E_ReadMode get_entrytype() const { return m_entryType; }
    void set_entrytype(E_ReadMode type) { m_entryType = type; }
    const std::string& get_tag() const { return m_tag; }
    void set_tag(const std::string& tag) { m_tag = tag; }
    const std::string& get_value() const { return m_value; }
    void set_value(const std::string& value) { m_value = value; }

    // Reads the next entry of a block; WZErrC_okEndOfRecord at the end line or the end of the input.
    [[nodiscard]] int read_entry(std::istream& in);
    // The same with a caller-supplied line buffer, reused across entries.
    [[nodiscard]] int read_entry(std::istream& in, std::string& line);
    // The same from a line reader.
    [[nodiscard]] int read_entry(WZLineReader& in);
    // The next entry of an object's own block, read as the block reader
    // reads it: a bare block (starts_bare_block) is the block's damage
    // (pass_bare_block), where read_entry takes its line for a raw line.
    [[nodiscard]] int read_block_entry(WZLineReader& in);
    // Whether the line (data, size bytes) opens a member block: read_entry
    // then reads the block's lines after it (read_member_block).
    static bool starts_member_block(const char* data, size_t size)
    {
        return size >= 2 && data[0] == C_MarkIncludedClass;
    }
    // Whether the line (data, size bytes) opens a block that no member line
    // opens: a "{" line among a block's own lines, which the writer never
    // writes (a raw line of that start is escaped).
    static bool starts_bare_block(const char* data, size_t size) { return size > 0 && data[0] == C_ClassStart; }
    // The bare block opened by the line just read from in, and the rest of
    // the block it lies in, passed over up to the line that closes that
    // block, as every reader counts a block's extent: the block is damaged
    // (WZErrC_FileInvalid), and the input goes on after it. WZErrC_FileTooShort
    // when the input ends first.
    [[nodiscard]] static int pass_bare_block(WZLineReader& in);
    // The entry a line makes that neither opens a member block nor ends the
    // block ("}"): a field line or a raw line, unescaped.
    void set_from_line(const char* data, size_t size);
    // The member block opened by the line (data, size bytes) just read from
    // in: its lines up to the one that closes it. WZErrC_FileTooShort when
    // the input ends first.
    [[nodiscard]] int read_member_block(WZLineReader& in, const char* data, size_t size);

    [[nodiscard]] static int write_tagged_field(const std::string& tag, const std::string& value, std::ostream& out);
    [[nodiscard]] static int write_tagged_field(const std::string& tag, std::ostream& out, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // The line write_tagged_field writes for the tag WZObject::make_ctag(
    // prefix, key) and the size bytes at value, made without a string per
    // field: on the stack when it is short, as every field of a plain record
    // is, and handed to the stream in one piece. plainValue says that
    // escaping leaves the value as it is (a number, a stored date), which is
    // then copied as it is.
    [[nodiscard]] static int write_field(std::ostream& out, const std::string& prefix, const char* key,
                                         const char* value, size_t size, bool plainValue = false);
    [[nodiscard]] static int write_tagged_class(const std::string& tag, const WZObject& object, std::ostream& out,
                                                int flags);
    [[nodiscard]] static int write_raw_data(const std::string& text, std::ostream& out);
    [[nodiscard]] int write_entry(std::ostream& out) const;

    virtual void dump(std::ostream& out, int indent) const;

    // Reads one line up to LF (a last line without LF counts), with every
    // NUL, CR and LF removed. False when nothing could be read.
    static bool read_line(std::istream& in, std::string& line);
    // Reads the lines of a member block after its "@" line, handing each to
    // take, up to the line at which at least one "{" line was read and the
    // "{" and "}" lines balance. False when the input ends first.
    static bool read_block_lines(std::istream& in, std::string& line,
                                 const std::function<void(const std::string&)>& take);
    // The same from a line reader; take gets each line's text and size.
    static bool read_block_lines(WZLineReader& in, const std::function<void(const char*, size_t)>& take);

    // Append the text escaped (as wz_stream_out) or unescaped (as
    // wz_stream_in) to out, without a temporary string.
    static void append_escaped(std::string& out, const char* text, size_t size);
    static void append_unescaped(std::string& out, const char* text, size_t size);
    // out.write(text, size), cheaper for the common stream state.
    static void put_text(std::ostream& out, const char* text, size_t size);
    // Writes the line "@" and the escaped tag that introduces a member block.
    static void put_member_line(const std::string& tag, std::ostream& out);

private:
    friend class WZObject; // takes consumed values over instead of copying them

    [[nodiscard]] int read_entry(WZLineReader& in, bool inBlock);

    // Appends the field line of the tag (prefix and key joined as make_ctag
    // joins them) and the value, each escaped, to line.
    static void append_field_line(std::string& line, const char* prefix, size_t prefixSize, const char* key,
                                  size_t keySize, const char* value, size_t size);

    E_ReadMode m_entryType;
    std::string m_tag;
    std::string m_value;
};

std::ostream& operator<<(std::ostream& out, const WZSerialisationEntry& entry);
