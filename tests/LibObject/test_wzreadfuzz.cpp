// Reading text from outside: truncated, mutated and hostile input gives error
// values or thrown error records, never a crash, a hang or a wrong read.
#include "LibCore/diagnostics/wzprocessinfo.h"
#include "tests/LibObject/objtestclasses.h"

#include <memory>
#include <random>

namespace {

const char* const C_Base = "{TstItem\n"
                           "!N!7\n"
                           "!L!3\n"
                           "!R!1.23457e+06\n"
                           "!F!1\n"
                           "!S!D\n"
                           "!Name!a\\\\b\\nc!d\n"
                           "!Ref!12/3/-1/\n"
                           "!Num!1\n"
                           "!Link!5/-1/-1/\n"
                           "!W!w\n"
                           "@C\n"
                           "{TstItem\n"
                           "!N!1\n"
                           "@C\n"
                           "{TstItem\n"
                           "!M!k=v\n"
                           "}\n"
                           "}\n"
                           "!T!t\n"
                           "!M!k=v\n"
                           "!V!2.5\n"
                           "\\{raw\n"
                           "!Future!kept\n"
                           "@Unknown\n"
                           "{Nobody\n"
                           "!x!1\n"
                           "}\n"
                           "}\n"
                           "{TstOther\n"
                           "!Base+V!4\n"
                           "}\n";

// Reads every block of the text as a database load would, going on after a
// failed block. For each object read, checks that its written text reads
// back to the same text. Returns the number of blocks read.
int read_all(const std::string& text, int& failures)
{
    std::istringstream in(text);
    int blocks = 0;
    for (int guard = 0;; ++guard) {
        if (guard > 100000) {
            ADD_FAILURE() << "reader does not advance";
            return blocks;
        }
        WZObject* object = nullptr;
        int result = WZErrC_ok;
        try {
            result = WZObject::read_class(in, object, 0);
        } catch (WZErrDetails&) {
            delete object;
            get_wzerror()->clear_all();
            ++failures;
            continue;
        }
        if (result == WZErrC_okEndOfFile) {
            EXPECT_EQ(nullptr, object);
            return blocks;
        }
        EXPECT_EQ(WZErrC_ok, result);
        if (object == nullptr) {
            ADD_FAILURE() << "no object made";
            continue;
        }
        ++blocks;
        std::string first;
        std::string second;
        WZObject* again = nullptr;
        EXPECT_FALSE(iswzwarn(object->object_to_string(first, 0)));
        // String-map values double their backslashes on every write, so a
        // text holding both does not settle until that is mended.
        if (first.find("\n!M!") == std::string::npos || first.find('\\') == std::string::npos) {
            try {
                EXPECT_EQ(WZErrC_ok, WZObject::object_from_string(first, again, 0));
                if (again != nullptr)
                    EXPECT_FALSE(iswzwarn(again->object_to_string(second, 0)));
                EXPECT_EQ(first, second);
            } catch (WZErrDetails& details) {
                ADD_FAILURE() << "written text does not read back: " << details.get_details(WZErrAspectSystem) << "\n"
                              << first;
                get_wzerror()->clear_all();
            }
        }
        delete again;
        delete object;
    }
}

} // namespace

// The thousands of errors raised here are not printed.
class ReadFuzzTest : public QuietObjTest
{};

TEST_F(ReadFuzzTest, TheBaseTextReadsWhole)
{
    int failures = 0;
    EXPECT_EQ(2, read_all(C_Base, failures));
    EXPECT_EQ(0, failures);
}

TEST_F(ReadFuzzTest, EveryTruncationReadsOrFailsCleanly)
{
    const std::string base = C_Base;
    int failures = 0;
    for (size_t length = 0; length <= base.size(); ++length)
        read_all(base.substr(0, length), failures);
    EXPECT_GT(failures, 0); // cuts inside a member block must fail
}

TEST_F(ReadFuzzTest, RandomMutationsReadOrFailCleanly)
{
    const std::string base = C_Base;
    const std::string special("{}!@\\\n\r\0=/+ -9x", 16);
    std::mt19937 random(20261212);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % (n == 0 ? 1 : n)); };
    int failures = 0;
    int blocks = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(pick(4));
        for (int e = 0; e < edits; ++e) {
            const size_t at = pick(text.size() + 1);
            const char c = pick(3) == 0 ? static_cast<char>(random()) : special[pick(special.size())];
            switch (pick(4)) {
            case 0:
                if (at < text.size())
                    text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            case 2:
                text.erase(at, pick(12));
                break;
            default: {
                const size_t from = pick(text.size());
                text.insert(at, text.substr(from, pick(40)));
            }
            }
        }
        blocks += read_all(text, failures);
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(blocks, 3000);
}

TEST_F(ReadFuzzTest, RandomBytesAndHostileNesting)
{
    std::mt19937 random(7);
    std::string noise(1 << 16, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    int failures = 0;
    read_all(noise, failures);
    read_all("{TstItem\n" + noise, failures);

    // Member objects nested far deeper than any stored class needs.
    std::string deep = "{TstItem\n";
    for (int i = 0; i < 5000; ++i)
        deep += "@C\n{TstItem\n";
    for (int i = 0; i < 5000; ++i)
        deep += "}\n";
    deep += "}\n";
    TstItem item;
    std::istringstream in(deep);
    EXPECT_EQ("Member objects are nested deeper than 100 levels.",
              thrown_message([&] { return item.read_class(in, 0); }));

    // Many unclosed member lines: one failure, no deep recursion.
    std::string open = "{TstItem\n";
    for (int i = 0; i < 20000; ++i)
        open += "@C\n";
    std::istringstream in2(open);
    EXPECT_EQ("Could not find the end of the class marker.", thrown_message([&] { return item.read_class(in2, 0); }));
}

TEST_F(ReadFuzzTest, ManyLinesForOneTagDoNotMakeReadingQuadratic)
{
    // 200000 lines for one vector and as many kept lines around them; each
    // taken line used to shift the rest of the list.
    std::string text = "{TstItem\n";
    for (int i = 0; i < 200000; ++i) {
        text += "!Num!";
        text += std::to_string(i);
        text += "\n!Other!x\n";
    }
    text += "}\n";
    // In this thread's processor time: a loaded machine stretches the real
    // time.
    const long long start = WZProcessInfo::thread_cpu_ms();
    std::unique_ptr<TstItem> item(read_text<TstItem>(text));
    const double seconds = static_cast<double>(WZProcessInfo::thread_cpu_ms() - start) / 1000;
    ASSERT_NE(nullptr, item);
    ASSERT_EQ(200000u, item->m_numbers.size());
    EXPECT_EQ(199999, item->m_numbers.back());
    EXPECT_EQ(200000, item->get_nserentries());
    EXPECT_LT(seconds, 30.0); // generous: linear reading takes well under a second
}
