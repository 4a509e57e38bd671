// The block line reader against the stream forms it replaces on the load
// path: the same lines, the same end-of-input answers and the same records
// read (or refused) from random, damaged and hostile text, whatever the
// block size, so that a line or a record split across blocks reads as one;
// and the same taking its bytes in place from a text held in pieces, each
// let go when the next is taken, whatever the size of the pieces.
#include "tests/LibObject/objtestclasses.h"

#include "LibCore/fileutils/wzfilein.h"
#include "LibObject/object/wzlinereader.h"
#include "LibObject/object/wzserialisationentry.h"
#include "tests/common/wztest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Block sizes from one byte (every line crosses a block) to the default.
const size_t C_BlockSizes[] = {1, 2, 3, 5, 16, 100, WZLineReader::C_DefaultBlock};

// A text held in pieces of a given size that a block reader takes in place:
// each piece in memory of its own, exactly its size, and freed when the next
// is taken, so that a read past a piece or of one let go is an address
// fault. After `pieces` pieces (when not -1) a take fails as a read that
// fails (ECANCELED). Read through the stream, it gives a byte at a time.
class PiecesIn : public std::streambuf, public WZReadFailing, public WZLineReader::InPlace
{
public:
    PiecesIn(std::string text, size_t piece, int pieces = -1)
        : m_text(std::move(text))
        , m_piece(piece)
        , m_left(pieces)
    {
    }

    bool gives_in_place() const override { return true; }
    bool take_in_place(char*& bytes, size_t& size) override
    {
        m_at -= static_cast<size_t>(egptr() - gptr()); // a byte looked at through the stream
        setg(nullptr, nullptr, nullptr);
        m_held.reset();
        if (m_left == 0)
            m_failure = ECANCELED;
        if (m_failure != 0 || m_at >= m_text.size())
            return false;
        if (m_left > 0)
            --m_left;
        size = std::min(m_piece, m_text.size() - m_at);
        m_held.reset(new char[size]);
        std::memcpy(m_held.get(), m_text.data() + m_at, size);
        m_at += size;
        bytes = m_held.get();
        return true;
    }
    int read_failure() const override { return m_failure; }
    const std::string& read_source() const override { return m_text; }

protected:
    int_type underflow() override
    {
        if (m_failure != 0 || m_at >= m_text.size())
            return traits_type::eof();
        m_byte = m_text[m_at++];
        setg(&m_byte, &m_byte, &m_byte + 1);
        return traits_type::to_int_type(m_byte);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override
    {
        const off_type here = static_cast<off_type>(m_at) - (egptr() - gptr());
        const off_type to = offset
                            + (from == std::ios_base::beg   ? 0
                               : from == std::ios_base::cur ? here
                                                            : static_cast<off_type>(m_text.size()));
        if (to < 0 || to > static_cast<off_type>(m_text.size()))
            return pos_type(off_type(-1));
        m_at = static_cast<size_t>(to);
        setg(nullptr, nullptr, nullptr);
        return pos_type(to);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    std::string m_text;
    size_t m_piece;
    int m_left;
    size_t m_at = 0;
    std::unique_ptr<char[]> m_held;
    char m_byte = 0;
    int m_failure = 0;
};

// The ways a block reader takes a text: through a stream, or in place from
// pieces of the block size.
enum class Source { Stream, InPlace };
const Source C_Sources[] = {Source::Stream, Source::InPlace};

// A stream over the text as the source gives it.
class TextIn
{
public:
    TextIn(const std::string& text, Source source, size_t piece)
        : m_string(text)
        , m_pieces(text, piece)
        , m_in(source == Source::InPlace ? static_cast<std::streambuf*>(&m_pieces) : m_string.rdbuf())
    {
    }
    std::istream& stream() { return m_in; }

private:
    std::istringstream m_string;
    PiecesIn m_pieces;
    std::istream m_in;
};

struct LineStep
{
    bool got;
    std::string line;
    bool atEnd;
    bool operator==(const LineStep& o) const { return got == o.got && line == o.line && atEnd == o.atEnd; }
};

// Every line of the text with the end-of-input answer after it, then the
// answer about a closing last line.
std::vector<LineStep> lines_of(WZLineReader& reader, bool& closed)
{
    std::vector<LineStep> steps;
    for (;;) {
        std::string line;
        const bool got = reader.next(line);
        steps.push_back({got, line, reader.at_end()});
        if (!got)
            break;
    }
    closed = reader.ends_with_close_line();
    return steps;
}

// What the stream form made of the next block, and what the block reader made.
struct BlockRead
{
    bool thrown = false;
    std::string message;
    int result = WZErrC_ok;
    std::string text; // the object as written back
    bool atEnd = false;
    bool closed = false;
    bool operator==(const BlockRead& o) const
    {
        return thrown == o.thrown && message == o.message && result == o.result && text == o.text && atEnd == o.atEnd
               && closed == o.closed;
    }
};

std::ostream& operator<<(std::ostream& out, const BlockRead& r)
{
    return out << "thrown " << r.thrown << " (" << r.message << "), result " << r.result << ", end " << r.atEnd
               << ", closed " << r.closed << ", text:\n"
               << r.text;
}

BlockRead read_block(WZLineReader& reader)
{
    BlockRead read;
    WZObject* object = nullptr;
    try {
        read.result = WZObject::read_class(reader, &object, nullptr, 0);
    } catch (WZErrDetails& details) {
        read.thrown = true;
        read.message = details.get_details(WZErrAspectSystem);
        get_wzerror()->clear_all();
    }
    if (object != nullptr)
        EXPECT_FALSE(iswzwarn(object->object_to_string(read.text, 0)));
    delete object;
    read.atEnd = reader.at_end();
    // As the database reader asks it: only once the input has ended.
    read.closed = read.atEnd && reader.ends_with_close_line();
    return read;
}

// Whether a block read is the last one of its text.
bool last_block(const BlockRead& read)
{
    return read.result == WZErrC_okEndOfFile || read.atEnd;
}

// Every block of the text as the stream form reads it, up to the one that
// ends the input; the expectation of every block size, read once.
std::vector<BlockRead> stream_records(const std::string& text)
{
    std::istringstream byLine(text);
    std::string buffer;
    WZLineReader lines(byLine, buffer);
    std::vector<BlockRead> records;
    for (int guard = 0; guard < 10000; ++guard) {
        records.push_back(read_block(lines));
        if (last_block(records.back()))
            return records;
    }
    ADD_FAILURE() << "reader does not advance";
    return records;
}

// Reads the blocks of the text with a block reader and expects the stream
// form's of each. Returns the number of blocks compared.
int compare_records(const std::string& text, const std::vector<BlockRead>& expected, size_t blockSize,
                    Source source = Source::Stream)
{
    TextIn byBlock(text, source, blockSize);
    WZLineReader blocks(byBlock.stream(), blockSize);
    int compared = 0;
    for (const BlockRead& want : expected) {
        const BlockRead got = read_block(blocks);
        EXPECT_EQ(want, got) << "block " << compared << " of:\n" << text;
        if (!(want == got))
            return compared;
        ++compared;
    }
    return compared;
}

int compare_records(const std::string& text, size_t blockSize, Source source = Source::Stream)
{
    return compare_records(text, stream_records(text), blockSize, source);
}

// One to four random edits, as damage from outside makes them: a byte
// changed (often to one the reader looks at), inserted or erased, a run
// repeated elsewhere, the text cut short.
std::string damage(std::string text, std::mt19937& random)
{
    const std::string special("{}!@\\\n\r\0=/+ -9x", 16);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % (n == 0 ? 1 : n)); };
    for (int e = 0, edits = 1 + static_cast<int>(pick(4)); e < edits; ++e) {
        const size_t at = pick(text.size() + 1);
        const char c = pick(3) == 0 ? static_cast<char>(random()) : special[pick(special.size())];
        const size_t kind = pick(5);
        if (kind == 0 && at < text.size())
            text[at] = c;
        else if (kind == 1)
            text.insert(at, 1, c);
        else if (kind == 2)
            text.erase(at, pick(12));
        else if (kind == 3)
            text.resize(std::min(text.size(), at));
        else if (kind == 4)
            text.insert(at, text.substr(pick(text.size()), pick(40)));
    }
    return text;
}

const char* const C_Records = "{TstItem\n"
                              "!N!7\n"
                              "!Name!a\\\\b\\nc!d\n"
                              "!Ref!12/3/-1/\n"
                              "@C\n"
                              "{TstItem\n"
                              "!N!1\n"
                              "@C\n"
                              "{TstItem\n"
                              "!M!k=v\n"
                              "}\n"
                              "}\n"
                              "!T!t\r\n"
                              "\\{raw\n"
                              "!Future!kept\n"
                              "@Unknown\n"
                              "{Nobody\n"
                              "!x!1\n"
                              "}\n"
                              "}\n"
                              "{TstOther\n"
                              "!Base+V!4\n"
                              "}";

// The thousands of errors raised here are not printed.
class LineReaderTest : public QuietObjTest
{};

// The lines and end answers of a text, and whether it ends with a closing
// line.
struct TextLines
{
    std::vector<LineStep> steps;
    bool closed = false;
    bool operator==(const TextLines& o) const { return steps == o.steps && closed == o.closed; }
};

TextLines stream_lines(const std::string& text)
{
    std::istringstream in(text);
    std::string buffer;
    WZLineReader stream(in, buffer);
    TextLines lines;
    lines.steps = lines_of(stream, lines.closed);
    return lines;
}

TextLines block_lines(const std::string& text, size_t blockSize, Source source = Source::Stream)
{
    TextIn in(text, source, blockSize);
    WZLineReader block(in.stream(), blockSize);
    TextLines lines;
    lines.steps = lines_of(block, lines.closed);
    return lines;
}

// Whether a block reader of blockSize gives the lines and end answers of
// the stream form for text.
bool reads_as_stream_form(const std::string& text, size_t blockSize, Source source)
{
    return stream_lines(text) == block_lines(text, blockSize, source);
}

} // namespace

TEST(WZLineReader, BlocksGiveTheStreamFormsLinesAndEndsOnRandomText)
{
    struct Row
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"one line with LF", "abc\n"},
        {"last line without LF", "a\nb"},
        {"close line last, no LF", "{X\n}"},
        {"close line then blank lines", "{X\n}\n\n"},
        {"close line then CR LF pairs", "{X\n}\r\n\r\n"},
        {"NUL and CR dropped", std::string("a\rb\0c\r\nd\r\r\n", 12)},
        {"only LFs", "\n\n\n"},
        {"short close", "}"},
        {"close with text", "x\n}ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TextLines expected = stream_lines(row.text);
        for (Source source : C_Sources) {
            for (size_t blockSize : C_BlockSizes) {
                SCOPED_TRACE(blockSize);
                const TextLines got = block_lines(row.text, blockSize, source);
                EXPECT_EQ(expected.steps, got.steps) << "in place " << (source == Source::InPlace);
                EXPECT_EQ(expected.closed, got.closed) << "in place " << (source == Source::InPlace);
            }
        }
    }

    // Random texts over the bytes that matter to the line layer.
    const std::string alphabet("ab{}!@\\\n\n\r\0 ", 12);
    std::mt19937 random(2512);
    for (int round = 0; round < 5000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const size_t blockSize = C_BlockSizes[random() % (sizeof(C_BlockSizes) / sizeof(C_BlockSizes[0]))];
        const Source source = C_Sources[round % 2];
        const bool same = reads_as_stream_form(text, blockSize, source);
        EXPECT_TRUE(same) << "block size " << blockSize << ", in place " << (source == Source::InPlace) << ", text:\n"
                          << text;
        if (!same)
            break;
    }
}

// A CR or a NUL at every place of lines from one to forty bytes long, in
// the middle of the text and as its last line: the block reader looks for a
// line's end and for bytes to clean a word at a time, and must clean every
// such line as the stream form does, both as the rule says: the NUL and the
// CR are dropped, and nothing after them is lost. A tab or another low byte
// is looked at the same way and kept.
TEST(WZLineReader, ACrOrNulAnywhereInALineIsCleanedAsTheStreamForm)
{
    for (const char control : {'\r', '\0', '\t', '\x01', '\x0b'}) {
        const bool dropped = control == '\r' || control == '\0';
        for (size_t length = 1; length <= 40; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string line(length, 'x');
                line[at] = control;
                const std::string text = "!T!" + line + "\nnext\n" + line;
                const TextLines expected = stream_lines(text);
                const std::string cleaned = dropped ? std::string(length - 1, 'x') : line;
                if (expected.steps.size() != 4 || expected.steps[0].line != "!T!" + cleaned
                    || expected.steps[2].line != cleaned) {
                    ADD_FAILURE() << "the stream form: byte " << static_cast<int>(control) << " at " << at << " of "
                                  << length << " bytes";
                    return;
                }
                for (Source source : C_Sources) {
                    for (size_t blockSize : C_BlockSizes) {
                        if (!(block_lines(text, blockSize, source) == expected)) {
                            ADD_FAILURE()
                                << "byte " << static_cast<int>(control) << " at " << at << " of " << length
                                << " bytes, block size " << blockSize << ", in place " << (source == Source::InPlace);
                            return;
                        }
                    }
                }
            }
        }
    }
}

TEST(WZLineReader, BlocksStartWhereTheStreamWasLeft)
{
    // The database reader takes its identifier line from the stream first.
    const std::string text = "identifier\n{X\n}";
    for (const auto& [source, blockSize] : [] {
             std::vector<std::pair<Source, size_t>> all;
             for (Source s : C_Sources)
                 for (size_t b : C_BlockSizes)
                     all.emplace_back(s, b);
             return all;
         }()) {
        SCOPED_TRACE(std::to_string(blockSize) + (source == Source::InPlace ? " in place" : ""));
        TextIn textIn(text, source, blockSize);
        std::istream& in = textIn.stream();
        std::string first;
        std::getline(in, first);
        WZLineReader block(in, blockSize);
        std::string line;
        ASSERT_TRUE(block.next(line));
        EXPECT_EQ("{X", line);
        ASSERT_TRUE(block.next(line));
        EXPECT_EQ("}", line);
        EXPECT_TRUE(block.at_end());
        EXPECT_TRUE(block.ends_with_close_line());
        EXPECT_FALSE(block.next(line));
    }
}

TEST_F(LineReaderTest, BlocksReadEveryRecordAsTheStreamFormOnWholeAndDamagedText)
{
    const std::string base = C_Records;
    const std::vector<BlockRead> whole = stream_records(base);
    const std::vector<BlockRead> withLineEnd = stream_records(base + "\n");
    std::vector<std::vector<BlockRead>> prefixes;
    for (size_t length = 0; length < base.size(); ++length)
        prefixes.push_back(stream_records(base.substr(0, length)));
    for (Source source : C_Sources) {
        for (size_t blockSize : C_BlockSizes) {
            SCOPED_TRACE(std::to_string(blockSize) + (source == Source::InPlace ? " in place" : ""));
            EXPECT_EQ(2, compare_records(base, whole, blockSize, source)); // the last block ends the input
            EXPECT_EQ(3, compare_records(base + "\n", withLineEnd, blockSize, source));
            for (size_t length = 0; length < base.size(); ++length)
                compare_records(base.substr(0, length), prefixes[length], blockSize, source);
        }
    }
    std::mt19937 random(20261213);
    int blocks = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string text = damage(base, random);
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        blocks += compare_records(text, C_BlockSizes[random() % (sizeof(C_BlockSizes) / sizeof(C_BlockSizes[0]))],
                                  C_Sources[round % 2]);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
            break; // one damaged text shown is enough
    }
    EXPECT_GT(blocks, 5000);
}

TEST_F(LineReaderTest, BlocksReadHostileTextAsTheStreamForm)
{
    std::mt19937 random(7);
    std::string noise(1 << 14, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string deep = "{TstItem\n";
    for (int i = 0; i < 500; ++i)
        deep += "@C\n{TstItem\n";
    for (int i = 0; i < 500; ++i)
        deep += "}\n";
    std::string open = "{TstItem\n";
    for (int i = 0; i < 2000; ++i)
        open += "@C\n";
    const std::string longLine = "{TstItem\n!Name!" + std::string(300000, 'x') + "\n}\n";
    // Field lines across the ends of pieces (and blocks) of every size
    // below, records and all.
    std::string split = "{TstItem\n";
    while (split.size() < 3 * WZLineReader::C_DefaultBlock)
        split += "!Future!" + std::string(89 + split.size() % 7, 'v') + "\n";
    split += "}\n{TstOther\n!Base+V!4\n}\n";
    struct Row
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"noise", noise},
        {"a record, then noise", "{TstItem\n" + noise},
        {"nested too deep", deep},
        {"member lines never closed", open},
        {"a line longer than a block", longLine},
        {"lines split across pieces", split},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<BlockRead> expected = stream_records(row.text);
        for (Source source : C_Sources)
            for (size_t blockSize : {size_t(3), size_t(4096), WZLineReader::C_DefaultBlock})
                compare_records(row.text, expected, blockSize, source);
    }
}

// A file read in blocks, as a document is: its first line taken through the
// stream, the rest by a block reader whose blocks its buffer reads straight
// in. The lines and end answers are the stream form's on the same bytes in
// memory, for lines across every block's end, a line longer than a block
// and a last line without LF; and a read stopped part-way (as a read that
// fails) ends the lines there: those handed out are the stream form's
// first ones, the line it cut is not handed out, and the input is not
// taken as ended whole.
TEST(WZLineReader, AFileReadInBlocksGivesTheLinesOfItsTextAndEndsWhereAReadFails)
{
    std::mt19937 random(1217);
    std::string lines;
    while (lines.size() < 4 * WZLineReader::C_DefaultBlock) {
        lines += std::string(random() % 90, static_cast<char>('a' + random() % 26));
        lines += random() % 50 == 0 ? "\r\n" : "\n";
    }
    const std::string longLine(2 * WZLineReader::C_DefaultBlock + 5, 'L');
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"lines across every block's end", "identifier\n" + lines},
        {"no LF after the last line", "identifier\n" + lines + "last"},
        {"a line longer than a block", "identifier\n" + lines + longLine + "\n" + lines + "}"},
    };
    const std::string dir = wztest::temp_dir();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/text";
        wztest::write_file(path, row.text);
        std::istringstream memory(row.text);
        std::string first;
        std::getline(memory, first);
        std::string buffer;
        WZLineReader byLine(memory, buffer);
        bool closed = false;
        const std::vector<LineStep> expected = lines_of(byLine, closed);

        // Where each line handed out ends in the file, its LF included.
        std::vector<size_t> ends;
        for (size_t at = row.text.find('\n', first.size() + 1); at != std::string::npos;
             at = row.text.find('\n', at + 1))
            ends.push_back(at + 1);

        // Whole, then stopped at each ask in turn: before each ask, no more
        // than a piece was read for each ask before it.
        size_t asked = 0;
        for (size_t no = 0; no == 0 || no <= asked; ++no) {
            SCOPED_TRACE("stopped at ask " + std::to_string(no));
            size_t asks = 0;
            WZFileIn file(path, [&asks, no] { return ++asks != no; });
            std::string fileFirst;
            const bool gotFirst = static_cast<bool>(std::getline(file, fileFirst));
            ASSERT_EQ(no != 1, gotFirst);
            if (!gotFirst) {
                EXPECT_EQ(ECANCELED, file.failure());
                continue;
            }
            EXPECT_EQ(first, fileFirst);
            WZLineReader blocks(file, WZLineReader::C_DefaultBlock);
            bool fileClosed = false;
            const std::vector<LineStep> got = lines_of(blocks, fileClosed);
            if (no == 0) {
                asked = asks;
                EXPECT_TRUE(got == expected);
                EXPECT_EQ(closed, fileClosed);
                EXPECT_FALSE(blocks.read_failed());
                EXPECT_EQ(0, file.failure());
                continue;
            }
            EXPECT_TRUE(blocks.read_failed());
            EXPECT_TRUE(blocks.at_end());
            EXPECT_TRUE(file.bad());
            EXPECT_EQ(ECANCELED, file.failure());
            ASSERT_FALSE(got.empty());
            EXPECT_FALSE(got.back().got);
            const size_t handed = got.size() - 1;
            ASSERT_LE(handed, ends.size()) << "only lines that ended in the bytes read";
            for (size_t k = 0; k < handed; ++k)
                ASSERT_EQ(expected[k].line, got[k].line) << "line " << k;
            if (handed > 0)
                EXPECT_LE(ends[handed - 1], (no - 1) * C_ReadPieceBytes) << "a line past the bytes read";
        }
        EXPECT_GE(asked, (row.text.size() + C_ReadPieceBytes - 1) / C_ReadPieceBytes);
    }
}

// Lines taken in place from pieces, the read failing after each piece in
// turn: those handed out are the stream form's first ones, each ended (its
// LF) within the pieces taken, and the line the failure cut, carried over
// from the pieces before, is not handed out; the input is not taken as
// ended whole.
TEST(WZLineReader, LinesTakenInPlaceEndWhereATakeFails)
{
    std::mt19937 random(1812);
    std::string text;
    while (text.size() < 3000)
        text += std::string(random() % 300, static_cast<char>('a' + random() % 26)) + "\n";
    text += "last";
    const TextLines expected = stream_lines(text);
    for (size_t piece : {size_t(7), size_t(64), size_t(1000)}) {
        const int pieces = static_cast<int>((text.size() + piece - 1) / piece);
        for (int given = 0; given < pieces; ++given) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + ", failing after " + std::to_string(given));
            PiecesIn source(text, piece, given);
            std::istream in(&source);
            WZLineReader reader(in, WZLineReader::C_DefaultBlock);
            std::vector<std::string> got;
            std::string line;
            while (reader.next(line))
                got.push_back(line);
            EXPECT_TRUE(reader.read_failed());
            EXPECT_TRUE(reader.at_end());
            EXPECT_TRUE(in.bad());
            const size_t taken = static_cast<size_t>(given) * piece;
            const size_t ended = static_cast<size_t>(std::count(text.begin(), text.begin() + taken, '\n'));
            ASSERT_EQ(ended, got.size());
            for (size_t k = 0; k < got.size(); ++k)
                ASSERT_EQ(expected.steps[k].line, got[k]) << "line " << k;
        }
    }
}

// A backslash at every place of field lines from one to forty bytes long,
// alone and as an escaped pair, before and after the tag's end: the block
// reader notes, in the scan that finds a line's end, whether it holds a
// backslash, and a line noted without one is not looked at again for it.
// Every such record must read (and write back) as the stream form reads it.
TEST_F(LineReaderTest, ABackslashAnywhereInAFieldReadsAsTheStreamForm)
{
    for (const std::string escape : {"\\", "\\\\", "\\n"}) {
        for (size_t length = 1; length <= 40; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string value(length, 'v');
                value.insert(at, escape);
                for (const std::string& line : {"!Name!" + value, "!" + value + "!x"}) {
                    const std::string text = "{TstItem\n!N!3\n" + line + "\n!Future!" + value + "\n}\n";
                    const std::vector<BlockRead> expected = stream_records(text);
                    for (size_t blockSize : {size_t(5), size_t(100), WZLineReader::C_DefaultBlock}) {
                        if (compare_records(text, expected, blockSize) != 2) {
                            ADD_FAILURE() << "escape " << escape << " at " << at << " of " << length << ", block size "
                                          << blockSize;
                            return;
                        }
                    }
                }
            }
        }
    }
}

// The scan for a line's end gives, 32, sixteen and eight bytes at a time,
// the first byte below 14 among the whole words and whether a backslash
// lies before it: random bytes of every length up to a few 32s, with the
// control byte and backslashes at every place (either half of a 32).
TEST(WZLineReader, EveryWidthOfTheLineEndScanFindsTheFirstControlByte)
{
    std::mt19937 random(20261214);
    const char bytes[] = {'a', '0', '}', '\\', '\n', '\r', '\0', '\x0d', '\x0e', '\x80', '\xff', ' '};
    for (int round = 0; round < 20000; ++round) {
        const size_t size = std::uniform_int_distribution<size_t>(0, 110)(random);
        std::string text(size + 16, 'x'); // readable past the scanned bytes
        const int odds = std::uniform_int_distribution<int>(2, 60)(random);
        for (size_t i = 0; i < size; ++i)
            if (std::uniform_int_distribution<int>(0, odds)(random) == 0)
                text[i] = bytes[std::uniform_int_distribution<size_t>(0, sizeof bytes - 1)(random)];
        // What the scan must say: only whole words are looked at.
        const size_t words = size / 8 * 8;
        size_t expected = size;
        bool slashBefore = true;
        for (size_t i = 0; i < words; ++i) {
            if (static_cast<unsigned char>(text[i]) < 14) {
                expected = i;
                slashBefore = text.find('\\') < i;
                break;
            }
        }
        for (const int width : {32, 16, 8}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << ", width " << width);
            bool backslash = false;
            ASSERT_EQ(expected, WZLineReader::first_control_byte(text.data(), size, backslash, width));
            ASSERT_EQ(slashBefore, backslash);
        }
    }
}
