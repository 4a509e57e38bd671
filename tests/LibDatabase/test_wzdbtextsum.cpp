// The sum a whole document text carries, and the reader that judges a text
// against it as the text passes.
//   WZDBTextSum - a sealed text says on its third line that its sum follows,
//                 on its fourth how many records it holds, and ends with
//                 its sum (before a journal mark that stays last),
//                 and is right however the source hands it over, the
//                 reader's identity being the whole text's; any byte
//                 changed, added or taken away makes it wrong, the sum's own
//                 lines included; without the promise only a line of the
//                 sum's form in the writer's place is a sum, and a text with
//                 neither reads as one without; a seek leaves the text
//                 unjudged; a text whose line ends became CR LF (all,
//                 some, or the sum's alone) is judged as written, and
//                 any damage to it still makes it wrong
#include "LibDatabase/db/wzdbfileset.h"
#include "LibDatabase/db/wzdbtextsum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace {

// A source that hands out at most `piece` bytes a call, as a pipe or a slow
// disk may.
class Pieces : public std::streambuf
{
public:
    Pieces(const std::string& text, size_t piece)
        : m_text(text)
        , m_piece(piece)
    {
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const size_t n = std::min(m_piece, m_text.size() - m_at);
        if (n == 0)
            return traits_type::eof();
        std::memcpy(m_one.data(), m_text.data() + m_at, n);
        m_at += n;
        setg(m_one.data(), m_one.data(), m_one.data() + n);
        return traits_type::to_int_type(*gptr());
    }
    std::streamsize xsgetn(char* to, std::streamsize count) override
    {
        if (gptr() < egptr()) {
            const std::streamsize n = std::min<std::streamsize>(count, egptr() - gptr());
            std::memcpy(to, gptr(), static_cast<size_t>(n));
            gbump(static_cast<int>(n));
            return n;
        }
        const size_t n = std::min({m_piece, m_text.size() - m_at, static_cast<size_t>(count)});
        std::memcpy(to, m_text.data() + m_at, n);
        m_at += n;
        return static_cast<std::streamsize>(n);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override
    {
        if (offset == 0 && from == std::ios_base::cur)
            return pos_type(static_cast<off_type>(m_at) - (egptr() - gptr()));
        if (from != std::ios_base::beg)
            return pos_type(off_type(-1));
        m_at = static_cast<size_t>(offset);
        setg(nullptr, nullptr, nullptr);
        return pos_type(offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    const std::string m_text;
    const size_t m_piece;
    size_t m_at = 0;
    std::vector<char> m_one = std::vector<char>(std::max<size_t>(1, std::min(m_piece, m_text.size())));
};

// The verdict on a text read whole through the reader, in reads of `chunk`
// bytes from a source that hands out `piece` at a time; identity gets the
// reader's identity of it.
WZDBTextSum::Verdict judged(const std::string& text, size_t piece = 1 << 20, size_t chunk = 4096,
                            std::string* identity = nullptr, std::string* head = nullptr)
{
    Pieces source(text, piece);
    WZDBTextSum summed(source);
    std::istream in(&summed);
    // A first line by single bytes, as the identifier line is read.
    for (char c = 0; in.get(c) && c != '\n';) {
    }
    std::vector<char> buffer(chunk);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
    const WZDBTextSum::Verdict verdict = summed.finish();
    if (identity != nullptr)
        *identity = summed.identity();
    if (head != nullptr)
        *head = summed.head();
    return verdict;
}

std::string sealed(std::string text)
{
    WZDBTextSum::seal(text);
    return text;
}

const std::string C_Mark = "!JournalMark!0123456789abcdef01234567:12\n";

std::string records(size_t bytes)
{
    std::string text = "WZDatabase:7685\n!Version!0\n";
    for (int k = 0; text.size() < bytes; ++k)
        text += "@O:\n{WZDBNote\n!WZDBObject+I!" + std::to_string(k) + "\n!t!note " + std::to_string(k) + "\n}\n";
    return text;
}

} // namespace

TEST(WZDBTextSum, ASealedTextIsRightInAnyPiecesAndItsIdentityIsTheWholeText)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::string mark;
    };
    // Longer than the bytes the reader holds back and than its buffer too.
    const Case cases[] = {
        {"one line", "WZDatabase:7685\n", ""},
        {"a small text", records(300), ""},
        {"a small text with its mark", records(300), C_Mark},
        {"a long text with its mark", records(150000), C_Mark},
    };
    const std::string promise = "!TextSum!follows\n";
    for (const Case& c : cases) {
        const std::string text = sealed(c.body + c.mark);
        // The promise as the third line and the count of records as the
        // fourth; the sum last, or before the mark, which stays last; the
        // sum covers every other byte.
        std::string promised = c.body;
        long count = 0;
        for (size_t at = c.body.find("\n@O:\n"); at != std::string::npos; at = c.body.find("\n@O:\n", at + 1))
            ++count;
        const size_t second = c.body.find('\n', c.body.find('\n') + 1);
        if (second != std::string::npos)
            promised.insert(second + 1, promise + "!TextSum!records:" + std::to_string(count) + "\n");
        const std::string line = "!TextSum!" + WZDBFileSet::text_identity(promised + c.mark) + "\n";
        ASSERT_EQ(promised + line + c.mark, text) << c.name;
        size_t begin = 0;
        size_t end = 0;
        long located = -1;
        EXPECT_EQ(second != std::string::npos, WZDBTextSum::locate_count(text, begin, end, located)) << c.name;
        if (second != std::string::npos)
            EXPECT_EQ(count, located) << c.name;
        // Its head: the bytes before its second record; none without one.
        const size_t first = text.find("\n@O:\n");
        const size_t next = first == std::string::npos ? first : text.find("\n@O:\n", first + 1);
        const std::string head = next == std::string::npos ? std::string()
                                                           : WZDBFileSet::text_identity(text.substr(0, next + 1));
        EXPECT_EQ(head, WZDBTextSum::head_of(text)) << c.name;
        for (const size_t piece : {size_t(1), size_t(7), size_t(511), size_t(512), size_t(513), size_t(70000)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            std::string identity;
            std::string readHead;
            EXPECT_EQ(WZDBTextSum::Verdict::Right, judged(text, piece, piece + 3, &identity, &readHead));
            EXPECT_EQ(WZDBFileSet::text_identity(text), identity);
            EXPECT_EQ(head, readHead);
        }
    }
}

TEST(WZDBTextSum, AnyByteChangedAddedOrTakenAwayMakesItWrong)
{
    for (const std::string& mark : {std::string(), C_Mark}) {
        const std::string text = sealed(records(900) + mark);
        size_t promiseBegin = 0;
        size_t promiseEnd = 0;
        ASSERT_TRUE(WZDBTextSum::locate_promise(text, promiseBegin, promiseEnd));
        for (size_t at = 0; at < text.size(); ++at) {
            SCOPED_TRACE("byte " + std::to_string(at) + (mark.empty() ? "" : ", with a mark"));
            std::string changed = text;
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            EXPECT_EQ(WZDBTextSum::Verdict::Wrong, judged(changed, 600));
            std::string shorter = text;
            shorter.erase(at, 1);
            EXPECT_EQ(WZDBTextSum::Verdict::Wrong, judged(shorter, 600));
            if (at > 0 && text[at - 1] == '\n') {
                // A line of its own put in (a field added by hand), and the
                // text cut short there.
                std::string longer = text;
                longer.insert(at, "!t!x\n");
                EXPECT_EQ(WZDBTextSum::Verdict::Wrong, judged(longer, 600));
                // Cut before its promise, it holds no record: none to lose.
                EXPECT_EQ(at < promiseEnd ? WZDBTextSum::Verdict::None : WZDBTextSum::Verdict::Wrong,
                          judged(text.substr(0, at), 600));
            }
        }
    }
}

TEST(WZDBTextSum, WithoutItsPromiseOnlyALineOfItsFormInTheWritersPlaceIsASum)
{
    const std::string body = records(700);
    const std::string text = sealed(body);
    size_t begin = 0;
    size_t end = 0;
    ASSERT_TRUE(WZDBTextSum::locate(text, true, begin, end));
    const std::string line = text.substr(begin, end - begin);
    size_t promiseBegin = 0;
    size_t promiseEnd = 0;
    ASSERT_TRUE(WZDBTextSum::locate_promise(text, promiseBegin, promiseEnd));
    // The text the sum is of, less its promise: an earlier build's text
    // with the sum added after it.
    const std::string unpromised = text.substr(0, promiseBegin) + text.substr(promiseEnd);
    EXPECT_EQ(WZDBTextSum::Verdict::Wrong, judged(unpromised));
    const std::string digits = line.substr(line.size() - 17, 16);
    std::string upper = digits;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    const std::string head = line.substr(0, line.size() - 17);
    const size_t fourth = body.find('\n', body.find("{WZDBNote")) + 1;
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no sum", body},
        {"no sum, with a mark", body + C_Mark},
        {"an empty text", ""},
        {"a sum followed by another line", body + line + "\n"},
        {"a sum followed by two marks", body + line + C_Mark + C_Mark},
        {"a sum among the records", body.substr(0, 300) + line + body.substr(300)},
        {"a sum without its line feed", body + line.substr(0, line.size() - 1)},
        {"a sum in capitals", body + head + upper + "\n"},
        {"a sum without its count", body + "!TextSum!:w" + digits + "\n"},
        {"a sum of another form", body + "!TextSum!" + std::to_string(body.size()) + ":" + digits + "\n"},
        {"a sum of a short hash", body + head + digits.substr(1) + "\n"},
        {"a promise after the third line", body.substr(0, fourth) + "!TextSum!follows\n" + body.substr(fourth)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WZDBTextSum::Verdict::None, judged(c.text));
        EXPECT_FALSE(WZDBTextSum::locate(c.text, true, begin, end));
    }
    // A sum whose line end became a carriage return and a line feed (a
    // sync or mail program's doing) is a sum all the same, and judged.
    EXPECT_NE(WZDBTextSum::Verdict::None, judged(body + line.substr(0, line.size() - 1) + "\r\n"));
    // The tail of a longer text does not know where its first line begins.
    EXPECT_TRUE(WZDBTextSum::locate(line, /*whole=*/true, begin, end));
    EXPECT_FALSE(WZDBTextSum::locate(line, /*whole=*/false, begin, end));
    EXPECT_TRUE(WZDBTextSum::locate("\n" + line, /*whole=*/false, begin, end));
    EXPECT_EQ(1u, begin);
    EXPECT_EQ(line.size() + 1, end);
}

TEST(WZDBTextSum, ASeekLeavesTheTextUnjudgedAndALookAtThePositionDoesNot)
{
    const std::string text = sealed(records(2000) + C_Mark);
    for (const bool seek : {false, true}) {
        SCOPED_TRACE(seek ? "seek" : "look");
        Pieces source(text, 100);
        WZDBTextSum summed(source);
        std::istream in(&summed);
        std::vector<char> buffer(500);
        in.read(buffer.data(), 500);
        EXPECT_EQ(std::streampos(500), in.tellg());
        if (seek)
            in.seekg(0);
        while (in.read(buffer.data(), 500) || in.gcount() > 0) {
        }
        EXPECT_EQ(seek ? WZDBTextSum::Verdict::None : WZDBTextSum::Verdict::Right, summed.finish());
        EXPECT_EQ(seek ? std::string() : WZDBFileSet::text_identity(text), summed.identity());
    }
}

namespace {

// The text with a CR put before the line feed of every line that
// `changed` picks (by its number from 0).
std::string with_cr_lf(const std::string& text, const std::function<bool(size_t)>& changed)
{
    std::string out;
    size_t line = 0;
    for (const char c : text) {
        if (c == '\n' && changed(line++))
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST(WZDBTextSum, ATextWhoseLineEndsBecameCrLfIsJudgedAsWritten)
{
    const auto all = [](size_t) { return true; };
    struct Row
    {
        const char* name;
        std::string text;
        WZDBTextSum::Verdict verdict;
    };
    for (const std::string& mark : {std::string(), C_Mark}) {
        const std::string text = sealed(records(3000) + mark);
        const std::string crLf = with_cr_lf(text, all);
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        const std::vector<Row> rows = {
            {"every line end", crLf, WZDBTextSum::Verdict::Right},
            {"every second line end", with_cr_lf(text, [](size_t k) { return k % 2 == 1; }),
             WZDBTextSum::Verdict::Right},
            {"the sum's line end alone",
             with_cr_lf(text, [&](size_t k) { return k + 1 == lines - (mark.empty() ? 0 : 1); }),
             WZDBTextSum::Verdict::Right},
            {"every line end, a record cut out",
             [&] {
                 const size_t from = crLf.find("@O:\r\n", crLf.size() / 2);
                 const size_t to = crLf.find("@O:\r\n", from + 1);
                 return crLf.substr(0, from) + crLf.substr(to);
             }(),
             WZDBTextSum::Verdict::Wrong},
            {"every line end, a letter changed",
             [&] {
                 std::string changed = crLf;
                 const size_t at = changed.find("note 7");
                 changed[at] = 'm';
                 return changed;
             }(),
             WZDBTextSum::Verdict::Wrong},
            {"every line end, a line added",
             [&] {
                 std::string changed = crLf;
                 changed.insert(changed.find("@O:\r\n", crLf.size() / 3), "!t!x\r\n");
                 return changed;
             }(),
             WZDBTextSum::Verdict::Wrong},
            {"every line end, cut short before its sum", crLf.substr(0, crLf.rfind("!TextSum!")),
             WZDBTextSum::Verdict::Wrong},
            {"every line end, a CR within a line",
             [&] {
                 std::string changed = crLf;
                 changed.insert(changed.find("note 7"), "\r");
                 return changed;
             }(),
             WZDBTextSum::Verdict::Wrong},
            {"an earlier build's text, every line end", with_cr_lf(records(3000) + mark, all),
             WZDBTextSum::Verdict::None},
        };
        for (const auto& row : rows) {
            // Pieces that split a CR from its line feed, and longer ones.
            for (const size_t piece : {size_t(1), size_t(7), size_t(513), size_t(70000)}) {
                SCOPED_TRACE(std::string(row.name) + (mark.empty() ? "" : ", with a mark") + ", pieces of "
                             + std::to_string(piece));
                std::string identity;
                EXPECT_EQ(row.verdict, judged(row.text, piece, piece + 3, &identity));
                // The identity is the bytes' as they are.
                EXPECT_EQ(WZDBFileSet::text_identity(row.text), identity);
            }
        }
    }
    // The line ends as written: every CR before a line feed left out, and
    // no other byte.
    EXPECT_EQ("a\nb\rc\n\n\r", WZDBTextSum::with_written_line_ends("a\r\nb\rc\r\n\n\r"));
}
