// wz_short_text: texts cut for showing, never inside a character.
// wz_short_lines: the same in lines, as a label shows a text.
#include "LibCore/textstr/wzshorttext.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QChar>

#include <algorithm>
#include <string>
#include <vector>

namespace {
const std::string C_Ellipsis = "\xE2\x80\xA6";

// A text, the bound it is shown within, and what is shown.
struct ShortTextRow
{
    const char* name;
    std::string text;
    std::size_t max;
    std::string shown;
};

template <std::size_t N>
void check(const ShortTextRow (&rows)[N])
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wz_short_text(row.text, row.max), row.shown);
    }
}
} // namespace

TEST(WZShortText, LongTextsAreCutAfterTheirFirstCharactersWithAnEllipsis)
{
    const std::string euro = "\xE2\x82\xAC";
    const ShortTextRow rows[] = {
        {"empty", "", 3, ""},
        {"as long as the bound", "abc", 3, "abc"},
        {"one past it", "abcd", 3, "abc" + C_Ellipsis},
        {"more bytes than the bound but as many characters", euro + euro + euro, 3, euro + euro + euro},
        {"cut between characters, never inside one", euro + euro + euro + "x", 2, euro + euro + C_Ellipsis},
        {"stray continuation bytes count one by one", std::string(10, '\x80'), 4, std::string(4, '\x80') + C_Ellipsis},
        {"a lead byte keeps at most three followers", "\xF0" + std::string(6, '\x80'), 2,
         "\xF0" + std::string(4, '\x80') + C_Ellipsis},
        {"an overlong form is no character to replace", "\xC0\x8A\xE0\x80\x9B", 5, "\xC0\x8A\xE0\x80\x9B"},
    };
    check(rows);
}

TEST(WZShortText, TheDefaultBoundIsAThousandCharacters)
{
    const std::string huge(16 * 1024 * 1024, 'x');
    EXPECT_EQ(wz_short_text(huge), std::string(1000, 'x') + C_Ellipsis);
    EXPECT_EQ(wz_short_text(std::string(1000, 'y')), std::string(1000, 'y'));
}

namespace {
// The UTF-8 form of a code point.
std::string utf8(char32_t point)
{
    if (point < 0x80)
        return std::string(1, static_cast<char>(point));
    const int length = point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (int k = length - 1; k > 0; --k) {
        bytes[static_cast<std::size_t>(k)] = static_cast<char>(0x80 | (point & 0x3F));
        point >>= 6;
    }
    bytes[0] = static_cast<char>((0xF00 >> length) | point);
    return bytes;
}
} // namespace

// A right-to-left override made an address "…/gnp.exe" read "…/exe.png" in
// the question that guards opening it, and a line break with terminal
// escapes wrote forged lines into the error log; a tab or a bidi mark in a
// name showed as U+FFFD, as if the text were broken, and so did every other
// control (in a note too), each alike. Every character of the Unicode range
// is tried; how each that acts is shown is read from Qt's tables: a gap (a
// tab, a line break, the line and paragraph separators) as a space, the
// bidirectional formatting characters (the embeddings, overrides and
// isolates, the three marks) not at all, every other C0 control and DEL as
// its caret mark ("^" and the character 64 away, as "cat -v" shows it: two
// printable ASCII characters, which every font draws, a different mark for
// each), and a C1 control, which has no such mark, not at all.
TEST(WZShortText, ControlAndBidirectionalFormattingCharactersCannotAct)
{
    const auto mark_of = [](char32_t point) { return std::string{'^', static_cast<char>(point ^ 0x40)}; };
    const auto shown = [&](char32_t point, const std::string& character) -> std::string {
        const QChar::Category category = QChar::category(point);
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph
            || (category == QChar::Other_Control && QChar::isSpace(point)))
            return " ";
        switch (QChar::direction(point)) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return "";
        default:
            break;
        }
        if (point == 0x200E || point == 0x200F || point == 0x061C) // LRM, RLM, ALM
            return "";
        if (category != QChar::Other_Control)
            return character;
        return point < 0x80 ? mark_of(point) : "";
    };
    std::string text;
    std::string expected;
    std::size_t characters = 0;
    int spaces = 0;
    int dropped = 0;
    std::vector<std::string> marks;
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF)
            continue; // surrogates are no characters of their own
        const std::string character = utf8(point);
        const std::string as = shown(point, character);
        text += character;
        expected += as;
        spaces += as == " " && character != " " ? 1 : 0;
        dropped += as.empty() ? 1 : 0;
        if (QChar::category(point) == QChar::Other_Control && !as.empty() && as != " ")
            marks.push_back(as);
        ++characters;
    }
    // Tab, line feed, vertical tab, form feed, carriage return, next line
    // and the two separators; 9 embeddings, overrides and isolates, 3
    // marks and the 31 C1 controls but next line; the 32 C0 controls and
    // DEL less the 5 gaps among them.
    EXPECT_EQ(spaces, 8);
    EXPECT_EQ(dropped, 43);
    ASSERT_EQ(marks.size(), 28u);
    EXPECT_EQ(wz_short_text(text, characters), expected);
    // Each mark is visible, and a mark of its own.
    for (const std::string& mark : marks) {
        SCOPED_TRACE(mark);
        ASSERT_EQ(mark.size(), 2u);
        for (const char c : mark)
            EXPECT_TRUE(c > ' ' && c < 0x7F) << "printable ASCII";
    }
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(std::adjacent_find(marks.begin(), marks.end()), marks.end());
    // A text kept bounded keeps every character: what shows it cleans.
    EXPECT_EQ(wz_cut_text(text, characters), text);
    EXPECT_EQ(wz_cut_text("a\nb\x1B", 2), "a\n" + C_Ellipsis);

    // The forms met: a line break and an escape sequence, an override, a
    // tab and a mark in a notification, a bell and a C1 control in a note.
    const ShortTextRow rows[] = {
        {"forged log line", "https://a.example/\n\x1B[2J==", 100, "https://a.example/ ^[[2J=="},
        {"reversed name", "https://x.example/" + utf8(0x202E) + "gnp.exe", 100, "https://x.example/gnp.exe"},
        {"a tab and a right-to-left mark", "Maths\tat 8" + utf8(0x200F) + "!", 100, "Maths at 8!"},
        {"a bell, a nul and a C1 control in a note", "Note: 7" + std::string(1, '\0') + "x7\a=" + utf8(0x9B) + "49",
         100, "Note: 7^@x7^G=49"},
        {"cleaned, then cut", std::string(3, '\t') + "abc", 2, "  " + C_Ellipsis},
    };
    check(rows);
}

TEST(WZShortLines, TextsAreBrokenAtSpacesIntoBoundedLines)
{
    const std::string euro = "\xE2\x82\xAC";
    const struct
    {
        const char* name;
        std::string text;
        std::size_t width;
        std::size_t lines;
        std::string shown;
    } rows[] = {
        {"empty", "", 4, 2, ""},
        {"short", "ab cd", 5, 2, "ab cd"},
        {"at the last space within the width", "ab cd ef", 5, 2, "ab cd\nef"},
        {"a word longer than the width anywhere", "abcdefgh", 3, 3, "abc\ndef\ngh"},
        {"line feeds kept", "a\nb c", 5, 3, "a\nb c"},
        {"more lines than shown", "a\nb\nc", 5, 2, "a\nb" + C_Ellipsis},
        {"more than the lines hold", "abcdefgh", 3, 2, "abc\ndef" + C_Ellipsis},
        {"characters, not bytes", euro + euro + euro + euro, 2, 2, euro + euro + "\n" + euro + euro},
        {"gaps a space, other controls their marks",
         "a\tb\rc\x01"
         "d",
         8, 1, "a b c^Ad"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wz_short_lines(row.text, row.width, row.lines), row.shown);
    }
}

// A label of millions of characters, in one line or in millions, was laid
// out whole.
TEST(WZShortLines, AHugeTextIsShownInTheLinesGiven)
{
    for (const std::string& huge : {std::string(3000000, 'x'), std::string(3000000, '\n'), [] {
                                        std::string words;
                                        while (words.size() < 3000000)
                                            words += "word ";
                                        return words;
                                    }()}) {
        const std::string shown = wz_short_lines(huge, 80, 20);
        const std::vector<std::string> lines = wztest::lines_of(shown);
        EXPECT_EQ(lines.size(), 20u);
        for (const std::string& line : lines)
            EXPECT_LE(wztest::chars_of(line), 81u) << "80 and the ellipsis";
        EXPECT_EQ(shown.substr(shown.size() - C_Ellipsis.size()), C_Ellipsis);
    }
}
