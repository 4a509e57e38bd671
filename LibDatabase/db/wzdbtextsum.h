#pragma once

#include "LibCore/fileutils/wzfilein.h"
#include "LibCore/values/wzcrytpo.h"
#include "LibObject/object/wzlinereader.h"

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// The sum a whole document text carries, so that a text changed after it
// was written (in place by a disk or a syncing program, cut short, or edited
// by hand) is told from one that was not, where what is left of it would
// still read as a document without some of its records.
//
// Three lines of the tag "TextSum": the third line, right after the
// identifier and version lines, says that the text ends with its sum
// ("!TextSum!follows"); the fourth says how many records the text holds
// ("!TextSum!records:<n>"), so that a text that lost some (a block of its
// middle zeroed, its end cut where a record begins) is told from one
// written without them; the sum itself, "!TextSum!<count>:w<hash>", the
// count and the WZCrytpo::WordHash of every other byte of the text (written
// as a file's identity is), is its last line, or the last but one when a
// journal mark ends the text: that line stays the last, where every build
// looks for it. The sum covers the count of records as any other line.
// Only lines of those forms in those places count. A text without them
// (written by an earlier build, made by hand) has no sum and reads as
// before; one that says a sum follows and ends without it was cut or
// changed at its end; one with the sum and without the count (an earlier
// build's) has no count of its records. An earlier build takes each of
// these lines for a line of no record whose tag it does not know, and
// neither keeps nor writes them back.
//
// Reading, the class passes the bytes of a source on, hashing them as they
// go: the last bytes, which may hold the sum and the mark after it, are held
// back from the hash until the end, so that one pass gives both the verdict
// and the identity of the whole text.
//
// A text whose line ends were changed to CR LF (by a sync or mail program,
// or an editor of another system) is judged all the same: from its first
// CR on, the bytes are also hashed with every CR that ends a line left out,
// as the writer wrote them, and the text is right when either form matches
// its sum. The reader drops those CRs, so the text it reads is the one the
// sum was made over; what is written stays as it was.
//
//   WZDBTextSum summed(*file.rdbuf());
//   std::istream text(&summed);
//   ... read the text ...
//   if (summed.finish() == WZDBTextSum::Verdict::Wrong) ... refuse it
//
// A read of the source that fails (a file's, WZFileIn) is told as the
// source tells it (WZReadFailing): what was read is then no whole text,
// and its verdict says nothing. A source whose bytes a line reader may take
// in place (WZLineReader::InPlace, a text read ahead) is passed on in place
// too: its bytes are hashed as they are handed on, before the reader
// cleans its lines.
class WZDBTextSum : public std::streambuf, public WZReadFailing, public WZLineReader::InPlace
{
public:
    static const std::string C_Tag;

    // Puts the sum's lines, and the count of the text's records, into a
    // whole text where they belong.
    static void seal(std::string& text);
    // The text without its sum lines, wherever they lie (a damage may have
    // moved them); sealed, when given, says whether it had any.
    static std::string unsealed(const std::string& text, bool* sealed = nullptr);
    // Where the sum line of a text lies, [begin, end) with its line feed:
    // false when the text (or the last bytes of one, whole false) has none
    // in the place the writer puts it.
    static bool locate(std::string_view text, bool whole, size_t& begin, size_t& end);
    // Where the line that says a sum follows lies in a text (or its first
    // bytes), [begin, end) with its line feed; false when it has none.
    static bool locate_promise(std::string_view text, size_t& begin, size_t& end);
    // Where the count of records lies in a text (or its first bytes), right
    // after the promise, [begin, end) with its line feed, and the count it
    // says; false when the text has none there.
    static bool locate_count(std::string_view text, size_t& begin, size_t& end, long& count);
    // Where each record of a text begins: every line "@O:" that follows a
    // line feed or a NUL (a run of zeros a disk wrote over what came
    // before it). A text as written holds no NUL, so that there it is every
    // line that opens a record.
    static std::vector<size_t> record_starts(std::string_view text);
    // The text with its line ends as the writer writes them: every CR that
    // ends a line left out (a text whose line ends a sync or mail program
    // changed to CR LF).
    static std::string with_written_line_ends(std::string_view text);
    // The identity (WZDBFileSet::identity_text) of a text's head: its bytes
    // before its second record, that is its first lines and its own
    // database record, which carries the time of its write, so that the
    // head of one write is no other write's. A damage at the text's end
    // leaves it. Empty when the text has no second record.
    static std::string head_of(std::string_view text);

    enum class Verdict {
        None,  // no sum, and none said to follow
        Right, // the text is as it was written
        Wrong, // the text was changed after it was written
    };

    explicit WZDBTextSum(std::streambuf& source);
    WZDBTextSum(const WZDBTextSum&) = delete;
    WZDBTextSum& operator=(const WZDBTextSum&) = delete;

    // Reads what the reader left of the source and judges the text; None
    // when a seek spoiled the count. Later calls give the same answer.
    Verdict finish();
    // The sum line judged, without its line feed; empty when the text has
    // none in its place.
    const std::string& sum_line() const { return m_sumLine; }
    // The identity of the whole text (WZDBFileSet::identity_text), once
    // finished; empty when a seek spoiled the count.
    std::string identity();
    // The identity of the text as its writer wrote it: without the CRs
    // that end its lines, when they were changed to CR LF since (the
    // identity() of the text otherwise), once finished; empty when a seek
    // spoiled the count. A journal names its start text by that identity.
    std::string identity_as_written();
    // The identity of the text's head (head_of), from the bytes as they
    // passed; empty when a seek spoiled them, or the text has no second
    // record in its first C_HeadMost bytes.
    std::string head();

    // The source's read failure, and the file it names.
    int read_failure() const override;
    const std::string& read_source() const override;

    bool gives_in_place() const override;
    bool take_in_place(char*& bytes, size_t& size) override;

protected:
    int_type underflow() override;
    // Large reads go straight from the source to the reader.
    std::streamsize xsgetn(char* to, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Room enough for the first three lines, and for a sum line and a
    // journal mark line after it.
    static constexpr size_t C_Head = 256;
    static constexpr size_t C_Held = 512;
    // A database record longer than this leaves the head unknown.
    static constexpr size_t C_HeadMost = 1 << 20;

    // The bytes of one form of the text as they pass: every byte hashed but
    // the last ones, which are held.
    struct Passed
    {
        void take(const char* bytes, size_t count);
        // The verdict on this form, with head its first bytes; the sum line
        // judged into sumLine.
        Verdict judge(std::string_view head, std::string& sumLine) const;

        WZCrytpo::WordHash hash;
        char held[C_Held];
        size_t heldSize = 0;
        unsigned long long size = 0;
    };

    void take(const char* bytes, size_t count);
    // The bytes given to the form without the CRs that end lines.
    void take_line_ends(const char* bytes, size_t count);
    void spoil();

    std::streambuf& m_source;
    WZLineReader::InPlace* m_inPlace = nullptr;
    // On the heap: a text may be read on a thread of a small stack.
    std::vector<char> m_buffer = std::vector<char>(65536);
    char m_head[C_Head];
    size_t m_headSize = 0;
    // The first bytes of the text as they are, kept until they hold its
    // head (head_of); then the head's identity.
    std::string m_start;
    std::string m_startHead;
    bool m_startDone = false;
    // The text as it is, and from its first CR on, the text with its line
    // ends as written (m_lf, the same as m_raw before that CR); a CR last
    // of the bytes taken so far waits for the byte after it.
    Passed m_raw;
    Passed m_lf;
    bool m_crSeen = false;
    bool m_crWaits = false;
    bool m_spoiled = false;
    bool m_finished = false;
    Verdict m_verdict = Verdict::None;
    std::string m_sumLine;
};
