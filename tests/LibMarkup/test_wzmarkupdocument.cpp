// Markup documents in memory.
//   Building:   lines become paragraphs; page positions are brought into
//               range; paragraph positions outside raise the bounds error.
//   Ownership:  null pieces are refused and change nothing; copies and
//               clones are deep; assignment replaces what was there.
//   Comparing:  equality looks at attributes and levels, not at content;
//               a paragraph's raw text joins its runs.
//   Styles:     the built-in styles exist from the start; a selected base
//               style formats pieces made afterwards; rebinding a name
//               keeps the earlier style; the page style is used on request.
#include "LibMarkup/markup/wzmarkupimage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"
#include "tests/LibMarkup/markupfixture.h"

#include <functional>
#include <memory>
#include <sstream>

namespace {
class WZMarkupDocument : public MarkupTest
{};
// These tests add and select styles in the settings object that wzmarkupsettings() hands out. The
// fixture resets it before and after each test, so no selection made here reaches the next one.
class WZMarkupStyles : public MarkupTest
{};

// Casting to a reference throws std::bad_cast if the piece is no paragraph, while a piece inside
// it that is no text run gives a null pointer. The run can be changed even though the paragraph is
// const, which the copy tests use to alter a copy.
WZMarkupTextElement* run_of(const WZMarkupElement* paragraph, int index = 0)
{
    return dynamic_cast<WZMarkupTextElement*>(
        dynamic_cast<const WZMarkupParagraph&>(*paragraph).get_element_by_index(index));
}

// A page of a paragraph "a", a run "b" and a table whose one cell is "c".
std::unique_ptr<WZMarkupPage> sample_page()
{
    // The three pieces are of different classes, so a copy has to handle each kind. raw_texts
    // gives "a", "b" and an empty text for it, because a table has no raw text of its own.
    auto page = std::make_unique<WZMarkupPage>(true);
    page->set_title("T");
    page->append(new WZMarkupParagraph("a", 0, 0));
    // This run stands in the body directly, without a paragraph around it.
    page->append(new WZMarkupTextElement("b", false));
    auto* table = new WZMarkupTable();
    table->set_cell("c", 0, 0);
    page->append(table);
    return page;
}
} // namespace

TEST_F(WZMarkupDocument, AddParagraphsMakesOnePlainParagraphPerLine)
{
    // A line feed ends a line and does not merely separate two: "a\n" is one line, "\n" is one
    // empty line, and a text without any bytes has none.
    const struct
    {
        const char* name;
        const char* text;
        std::vector<std::string> expect;
    } cases[] = {
        {"an empty line between two line feeds is an empty paragraph", "a\n\nb", {"a", "", "b"}},
        {"a final line feed adds no empty paragraph", "a\n", {"a"}},
        {"an empty text adds nothing", "", {}},
        {"a lone line feed is one empty paragraph", "\n", {""}},
        {"carriage returns stay in the line", "a\r\nb\r", {"a\r", "b\r"}},
        {"UTF-8 passes through", "\xC3\xA9t\xC3\xA9\nx", {"\xC3\xA9t\xC3\xA9", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupPage page(true);
        EXPECT_EQ(WZErrC_ok, page.add_paragraphs(c.text));
        EXPECT_EQ(c.expect, raw_texts(page));
        for (int i = 0; i < page.get_nelements(); ++i) {
            const auto* paragraph = dynamic_cast<const WZMarkupParagraph*>(page.get_element_by_index(i));
            // The lines below read through this pointer, so a piece of another class has to end
            // the test here.
            ASSERT_NE(nullptr, paragraph);
            EXPECT_EQ(1, paragraph->get_nelements()) << "one text run, even when empty";
            EXPECT_EQ(0, paragraph->get_header_level());
            EXPECT_EQ(0, paragraph->get_indent());
        }
    }
}

TEST_F(WZMarkupDocument, AddParagraphsTakesLongTextsWhole)
{
    // Line ends beyond the 100000th byte are positions, not error values.
    const std::string line(150000, 'x');
    WZMarkupPage page(true);
    // The text has 300003 bytes, with its line feeds at positions 150000 and 300001, both well
    // past the 100000th byte.
    EXPECT_EQ(WZErrC_ok, page.add_paragraphs(line + "\n" + line + "\ny"));
    EXPECT_EQ((std::vector<std::string>{line, line, "y"}), raw_texts(page));
}

TEST_F(WZMarkupDocument, PageInsertBringsEveryPositionIntoRange)
{
    // With two pieces on the page the valid positions are 0 to 2: -5 is raised to 0 and 99 is
    // lowered to 2.
    const struct
    {
        const char* name;
        int pos;
        std::vector<std::string> expect;
    } cases[] = {
        {"a negative position inserts first", -5, {"p", "a", "b"}},
        {"a position inside inserts before that piece", 1, {"a", "p", "b"}},
        {"the count appends", 2, {"a", "b", "p"}},
        {"beyond the count appends", 99, {"a", "b", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupPage page(true);
        page.add_paragraphs("a\nb");
        EXPECT_EQ(WZErrC_ok, page.insert(c.pos, new WZMarkupParagraph("p", 0, 0)));
        EXPECT_EQ(c.expect, raw_texts(page));
    }
}

TEST_F(WZMarkupDocument, ParagraphInsertOutsideItsPiecesRaisesBoundsAndStoresNothing)
{
    WZMarkupParagraph paragraph("a", 0, 0);
    // A paragraph accepts 0 up to and including its count. Here 0 puts "0" before "a", and 2, by
    // then the count, appends "9".
    EXPECT_EQ(WZErrC_ok, paragraph.insert_element(new WZMarkupTextElement("0", false), 0));
    EXPECT_EQ(WZErrC_ok, paragraph.insert_element(new WZMarkupTextElement("9", false), 2));
    EXPECT_EQ("0a9", paragraph.get_raw_text());

    // With three pieces, 3 would still append, so -1 and 4 are the nearest positions on either
    // side that are refused.
    const struct
    {
        const char* name;
        int pos;
        const char* text;
    } cases[] = {
        {"below 0", -1, "Element -1 out of bounds (3 items)"},
        {"beyond the count", 4, "Element 4 out of bounds (3 items)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refused piece is deleted with the refusal: the leak check of
        // the test build sees any piece left behind.
        const Raised raised = raised_by([&] { paragraph.insert_element(new WZMarkupTextElement("x", false), c.pos); });
        EXPECT_TRUE(raised.thrown);
        EXPECT_EQ(WZErrC_ArrayBounds, raised.code);
        EXPECT_EQ(c.text, raised.text);
        EXPECT_NE(std::string::npos, raised.location.find("wzmarkupparagraph.cpp")) << raised.location;
        // The text is read again after the exception to show that the refusal came before any
        // change to the list.
        EXPECT_EQ("0a9", paragraph.get_raw_text());
        // The record of this case is cleared so that the next one starts with an empty registry.
        get_wzerror()->clear_all();
    }
}

TEST_F(WZMarkupDocument, NullPiecesAreRefusedAndNothingChanges)
{
    WZMarkupPage page(true);
    page.add_paragraphs("a");
    WZMarkupParagraph paragraph("b", 0, 0);
    // The page and the paragraph are shared by all four calls. Both are checked after each one, so
    // a piece stored by mistake shows up in the case that stored it.
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"page append", [&] { page.append(nullptr); }},
        {"page insert", [&] { page.insert(0, nullptr); }},
        {"paragraph add_element", [&] { paragraph.add_element(nullptr); }},
        {"paragraph insert_element", [&] { paragraph.insert_element(nullptr, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Raised raised = raised_by(c.call);
        EXPECT_TRUE(raised.thrown);
        EXPECT_EQ(WZErrC_Assert, raised.code);
        // The message quotes the checked expression, so it is the same for all four calls and
        // changes if the parameter is renamed.
        EXPECT_EQ("Assertion Failed: nentry != nullptr", raised.text);
        EXPECT_EQ(std::vector<std::string>{"a"}, raw_texts(page));
        EXPECT_EQ(1, paragraph.get_nelements());
        get_wzerror()->clear_all();
    }
}

TEST_F(WZMarkupDocument, CopiesShareNoPieceWithTheirSource)
{
    const std::unique_ptr<WZMarkupPage> source = sample_page();
    // clone returns a pointer to the base class, so that case casts the result back to a page
    // before the unique_ptr takes it over.
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<WZMarkupPage>()> copy;
    } cases[] = {
        {"copy constructor", [&] { return std::make_unique<WZMarkupPage>(*source); }},
        {"clone", [&] { return std::unique_ptr<WZMarkupPage>(dynamic_cast<WZMarkupPage*>(source->clone())); }},
        {"assignment over a page with pieces",
         [&] {
             auto target = std::make_unique<WZMarkupPage>(true);
             // The target starts with three other pieces. If assignment appended instead of
             // replacing them, the count below would be 6 and not 3.
             target->add_paragraphs("x\ny\nz");
             *target = *source;
             return target;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WZMarkupPage> copy = c.copy();
        ASSERT_NE(nullptr, copy);
        EXPECT_TRUE(*copy == *source);
        EXPECT_EQ("T", copy->get_title());
        ASSERT_EQ(3, copy->get_nelements());
        // Equality ignores the text of the pieces, so the content is compared separately. The
        // table shows up as an empty text here; its cell is looked at further down.
        EXPECT_EQ((std::vector<std::string>{"a", "b", ""}), raw_texts(*copy));

        // Each of the three pieces of the copy is changed in turn; one still shared with the
        // source would show "changed" there.
        run_of(copy->get_element_by_index(0))->set_text("changed");
        dynamic_cast<WZMarkupTextElement*>(copy->get_element_by_index(1))->set_text("changed");
        dynamic_cast<WZMarkupTable*>(copy->get_element_by_index(2))->set_cell("changed", 0, 0);
        EXPECT_EQ((std::vector<std::string>{"a", "b", ""}), raw_texts(*source));
        const auto* table = dynamic_cast<const WZMarkupTable*>(source->get_element_by_index(2));
        EXPECT_EQ("c", table->get_cell(0, 0).get_paragraph().get_raw_text());
    }
}

TEST_F(WZMarkupDocument, ClonesKeepTheirClassAndContent)
{
    WZMarkupParagraph paragraph("a", 2, 1);
    paragraph.set_bold(true);
    WZMarkupTableCell cell;
    // The whole paragraph inside the cell is replaced through the reference, so the clone has to
    // carry over nested content as well as the cell's own colour.
    cell.get_paragraph() = WZMarkupParagraph("in a cell", 0, 0);
    cell.set_background("yellow");
    // Each check first casts to the expected class. A clone that came back as a plain base element
    // would give a null pointer and fail, even with the right attributes.
    const struct
    {
        const char* name;
        const WZMarkupElement* source;
        std::function<bool(const WZMarkupElement&)> same;
    } cases[] = {
        {"text run", new WZMarkupTextElement("t", true),
         [](const WZMarkupElement& e) {
             auto* run = dynamic_cast<const WZMarkupTextElement*>(&e);
             return run && run->get_text() == "t" && run->get_preformatted();
         }},
        {"image", new WZMarkupImage(":images/x.png"),
         [](const WZMarkupElement& e) {
             auto* image = dynamic_cast<const WZMarkupImage*>(&e);
             return image && image->get_image() == ":images/x.png";
         }},
        {"paragraph", new WZMarkupParagraph(paragraph),
         [](const WZMarkupElement& e) {
             auto* p = dynamic_cast<const WZMarkupParagraph*>(&e);
             return p && p->get_raw_text() == "a" && p->get_header_level() == 2 && p->get_indent() == 1
                    && p->get_bold();
         }},
        {"table cell", new WZMarkupTableCell(cell),
         [](const WZMarkupElement& e) {
             auto* c = dynamic_cast<const WZMarkupTableCell*>(&e);
             return c && c->get_paragraph().get_raw_text() == "in a cell" && c->get_background() == "yellow";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds bare pointers made with new. Each is taken over here in its own round,
        // so source and clone are both freed at the end of it.
        std::unique_ptr<const WZMarkupElement> source(c.source);
        // The call goes through the base class, so the class of the result depends on the object
        // and not on the type of the pointer.
        std::unique_ptr<WZMarkupElement> clone(source->clone());
        EXPECT_NE(source.get(), clone.get());
        EXPECT_TRUE(c.same(*clone));
    }
}

TEST_F(WZMarkupDocument, EqualityComparesAttributesAndLevelsNotContent)
{
    const WZMarkupParagraph base("a", 1, 2);
    // Each change is made to a fresh copy of base, so every case differs from it in one point. The
    // text of a run is ignored, but its formatting counts, and so does the number of pieces.
    const struct
    {
        const char* name;
        std::function<void(WZMarkupParagraph&)> change;
        bool equal;
    } cases[] = {
        {"another text in an equally formatted run", [](WZMarkupParagraph& p) { run_of(&p)->set_text("b"); }, true},
        {"a bold run", [](WZMarkupParagraph& p) { run_of(&p)->set_bold(true); }, false},
        {"a paragraph colour", [](WZMarkupParagraph& p) { p.set_foreground("red"); }, false},
        {"another header level", [](WZMarkupParagraph& p) { p.set_header_level(3); }, false},
        {"one more piece", [](WZMarkupParagraph& p) { p.add_element(new WZMarkupImage("x")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupParagraph other(base);
        c.change(other);
        EXPECT_EQ(c.equal, other == base);
    }
    WZMarkupPage a(true), b(true);
    // Neither page has any pieces, so the title is the only difference between them.
    a.set_title("x");
    EXPECT_FALSE(a == b) << "pages compare their titles";
}

TEST_F(WZMarkupDocument, RawTextJoinsTheRunsOfAParagraphOnly)
{
    WZMarkupParagraph paragraph;
    paragraph.add_element(new WZMarkupTextElement("ab", false));
    // The image stands between the runs and adds nothing, not even a space, so "ab" and "cd" meet
    // directly. The preformatted flag of the second run makes no difference.
    paragraph.add_element(new WZMarkupImage("x.png"));
    paragraph.add_element(new WZMarkupTextElement("cd", true));
    EXPECT_EQ("abcd", paragraph.get_raw_text());
    EXPECT_EQ("", WZMarkupImage("x.png").get_raw_text());
    // The page holds "a" and "b" but does not gather them; raw_texts of the fixture asks each
    // piece instead.
    EXPECT_EQ("", sample_page()->get_raw_text());
}

TEST_F(WZMarkupDocument, DumpsNestThePiecesAndPagesStreamNothing)
{
    WZMarkupParagraph paragraph("hello", 0, 0);
    std::ostringstream dumped;
    dumped << paragraph;
    const std::string text = dumped.str();
    // Position 0 means that the dump begins with the class name, not indented, while the run
    // inside it is indented by four spaces.
    EXPECT_EQ(0u, text.find("WZMarkupParagraph\n")) << text;
    EXPECT_NE(std::string::npos, text.find("    WZMarkupTextElement\n")) << text;
    EXPECT_NE(std::string::npos, text.find("text:")) << text;
    EXPECT_NE(std::string::npos, text.find("hello")) << text;
    EXPECT_NE(std::string::npos, text.find("Base Class")) << text;

    std::ostringstream page;
    // A page can be written to a stream, but that leaves the stream empty; the HTML text of a page
    // comes from a renderer.
    page << *sample_page();
    EXPECT_EQ("", page.str());
}

TEST_F(WZMarkupStyles, BuiltInStylesExistFromTheStart)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    EXPECT_EQ(WZErrC_ok, settings->use_base("SystemDefault"));
    EXPECT_EQ(WZErrC_ok, settings->use_page("SystemDefault"));
    // Both calls answer 10 for a name they do not know. The result is returned, not raised, as the
    // empty error text at the end confirms.
    EXPECT_EQ(10, settings->use_base("systemdefault")) << "names are case-sensitive";
    EXPECT_EQ(10, settings->use_page("Report"));
    const WZMarkupTextElement run("x", false);
    // The qualified call compares only what the base class knows, its attributes, because the
    // other side is a plain element and not a text run.
    EXPECT_TRUE(run.WZMarkupElement::operator==(WZMarkupElement(false))) << "pieces start unformatted";
    WZMarkupPage page(true);
    // Taking over the built-in styles leaves the page equal to one that never asked for any, so
    // they carry no formatting.
    page.set_defaults(true, true);
    EXPECT_TRUE(page == WZMarkupPage(false));
    EXPECT_TRUE(errors.text().empty()) << "an unknown name is no error: " << errors.text();
}

TEST_F(WZMarkupStyles, ASelectedBaseStyleFormatsEveryPieceMadeAfterIt)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    // The settings keep the element after add_base, so the test does not delete it.
    auto* red = new WZMarkupElement(false);
    red->set_foreground("#FF0000");
    red->set_bold(true);
    settings->add_base(red, "Warn");
    // This run is made after the style was added but before it was selected, so it must stay
    // unformatted.
    const WZMarkupTextElement before("x", false);
    EXPECT_EQ(WZErrC_ok, settings->use_base("Warn"));

    // Where the constructor takes a flag, true asks for the current style and false leaves the
    // attributes empty. The other classes in the table take the style without being asked.
    const struct
    {
        const char* name;
        std::function<WZMarkupElement*()> make;
        bool styled;
    } cases[] = {
        {"text run", [] { return new WZMarkupTextElement("x", false); }, true},
        {"image", [] { return new WZMarkupImage("x"); }, true},
        {"empty paragraph", [] { return new WZMarkupParagraph(); }, true},
        {"paragraph of a text", [] { return new WZMarkupParagraph("x", 0, 0); }, true},
        {"table", [] { return new WZMarkupTable(); }, true},
        {"table cell", [] { return new WZMarkupTableCell(); }, true},
        {"page asking for the default", [] { return new WZMarkupPage(true); }, true},
        {"page not asking for it", [] { return new WZMarkupPage(false); }, false},
        {"plain element not asking for it", [] { return new WZMarkupElement(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WZMarkupElement> piece(c.make());
        EXPECT_EQ(c.styled ? "#FF0000" : "", piece->get_foreground());
        EXPECT_EQ(c.styled, piece->get_bold());
    }
    WZMarkupParagraph paragraph("x", 0, 0);
    // The style is applied at two levels: to the paragraph and, separately, to the run its
    // constructor makes for the text.
    EXPECT_EQ("#FF0000", run_of(&paragraph)->get_foreground()) << "the paragraph's own run is styled too";
    EXPECT_EQ("", before.get_foreground()) << "pieces made earlier keep their attributes";
}

TEST_F(WZMarkupStyles, RebindingANameKeepsTheEarlierStyleInTheList)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    // The built-in style is current while its name is bound to another:
    // it must stay alive for the pieces made next.
    auto* blue = new WZMarkupElement(false);
    blue->set_background("blue");
    // A name may occur twice in the list. The new style goes to position 1, behind the built-in
    // one, which stays current until use_base is called.
    settings->add_base(blue, "SystemDefault");
    EXPECT_EQ("", WZMarkupImage("x").get_background()) << "adding selects nothing";

    EXPECT_EQ(WZErrC_ok, settings->use_base("SystemDefault"));
    // Of two styles with the same name, the one added later is found.
    EXPECT_EQ("blue", WZMarkupImage("x").get_background());
    // An unknown name does more than return 10: it also makes the first style current again, so
    // the blue background is gone from the next image.
    EXPECT_EQ(10, settings->use_base("nothing"));
    EXPECT_EQ("", WZMarkupImage("x").get_background()) << "the first style, the built-in one, again";

    std::ostringstream dumped;
    settings->dump(dumped, 0);
    EXPECT_NE(std::string::npos, dumped.str().find("_base[1]: SystemDefault=")) << dumped.str();
    EXPECT_NE(std::string::npos, dumped.str().find("_current_base")) << dumped.str();
}

TEST_F(WZMarkupStyles, ThePageStyleIsCopiedOnlyWhenAskedFor)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    // The settings take over this page. The pointer is kept only to look at the style's body again
    // at the end.
    auto* report = new WZMarkupPage(false);
    report->set_title("Report");
    report->set_background("white");
    report->add_paragraphs("Heading");
    settings->add_page(report, "Report");
    EXPECT_EQ(WZErrC_ok, settings->use_page("Report"));

    // The style is already selected at this point, so the flag given to the constructor evidently
    // concerns the base style alone.
    EXPECT_EQ("", WZMarkupPage(true).get_title()) << "the constructor never takes the page style";
    WZMarkupPage page(true);
    page.add_paragraphs("old");
    // Title, colour and body all come from the style; the paragraph "old" is replaced, not kept
    // beside "Heading".
    page.set_defaults(true, false);
    EXPECT_EQ("Report", page.get_title());
    EXPECT_EQ("white", page.get_background());
    EXPECT_EQ(std::vector<std::string>{"Heading"}, raw_texts(page));
    // A body shared with the style would pass this change on to every page made from it later.
    run_of(page.get_element_by_index(0))->set_text("changed");
    EXPECT_EQ(std::vector<std::string>{"Heading"}, raw_texts(*report)) << "the body is cloned";
}

TEST_F(WZMarkupStyles, NullStylesAreRefusedAndNothingChanges)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    // This copy records the state before the calls; it is compared by value with the settings
    // after each refused one.
    const WZMarkupSettings before(*settings);
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"base", [&] { settings->add_base(nullptr, "x"); }},
        {"page", [&] { settings->add_page(nullptr, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Raised raised = raised_by(c.call);
        EXPECT_TRUE(raised.thrown);
        EXPECT_EQ(WZErrC_Assert, raised.code);
        // A name left behind by the refused call would be found here. The failed lookup falls back
        // to the first base style, which is the current one anyway after the fixture's reset.
        EXPECT_EQ(10, settings->use_base("x"));
        EXPECT_EQ(10, settings->use_page("x"));
        EXPECT_TRUE(before == *settings);
        // Without this the record of the first refusal would still be there when the second case
        // runs.
        get_wzerror()->clear_all();
    }
}

TEST_F(WZMarkupStyles, CopiedSettingsHoldCopiesUnderTheSameNames)
{
    WZMarkupSettings* settings = wzmarkupsettings();
    auto* warn = new WZMarkupElement(false);
    warn->set_italics(true);
    settings->add_base(warn, "Warn");
    settings->use_base("Warn");

    WZMarkupSettings copy(*settings);
    // The two are equal although "Warn" is selected in the source and the first style in the copy:
    // the selection is not part of the comparison.
    EXPECT_TRUE(copy == *settings);
    std::ostringstream dumped;
    copy.dump(dumped, 0);
    const std::string text = dumped.str();
    // The inner search skips the listed styles, which have italics lines too. If "_current_base"
    // were missing, the outer search would start past the end and find nothing, and the ASSERT
    // below would stop the test.
    const size_t italics = text.find("italics:", text.find("_current_base"));
    ASSERT_NE(std::string::npos, italics) << text;
    // The line is cut off before its line feed, so its last character is the flag itself: '0' for
    // the unformatted first style, where "Warn" would end differently.
    const std::string line = text.substr(italics, text.find('\n', italics) - italics);
    EXPECT_EQ('0', line.back()) << "the copy's current style is the first: " << line;
    // The copy starts on its first style, but the name "Warn" came along and can still be
    // selected.
    EXPECT_EQ(WZErrC_ok, copy.use_base("Warn"));

    // The pointer still leads to the style held by the source. Changing it there must not reach
    // the copy, whose "Warn" stays italic, so the two now differ.
    warn->set_italics(false);
    EXPECT_FALSE(copy == *settings) << "the copy holds its own styles";
}
