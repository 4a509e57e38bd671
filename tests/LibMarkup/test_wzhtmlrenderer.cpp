// Rendering markup pages.
//   Exact text:  the release notes and a table page come out byte for byte;
//                a table of fragments pins every tag the renderer writes.
//   Escaping:    text runs and image names are escaped, ESC passes the
//                next byte raw; titles, colours and links are not escaped.
//   Walk:        the base renderer writes nothing; a step's warning stops
//                the walk and comes back from render; a thrown record
//                passes on with the walk's place; an error page shows the
//                record's user message.
#include "LibMarkup/html/wzhtmlrenderer.h"
#include "LibMarkup/markup/wzmarkupimage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"
#include "LibMarkup/markup/wzmarkuptable.h"
#include "LibMarkup/markup/wzmarkuptextelement.h"
#include "tests/LibMarkup/markupfixture.h"

#include <functional>
#include <sstream>

namespace {
class WZHtmlRendererTest : public MarkupTest
{};
class WZMarkupRendererWalk : public MarkupTest
{};

// The whole text of a page whose body is written as body.
std::string html_page(const std::string& body, const std::string& title = "", const std::string& bodyTag = "<body>")
{
    // Title and body tag go in exactly as given. The body has to bring its own line feeds, because
    // some pieces, such as a preformatted run, end without one and the closing tag follows
    // directly.
    return "<html lang=\"en\">\n<head>\n<title>" + title + "</title>\n</head>\n" + bodyTag + "\n" + body
           + "</body>\n</html>\n";
}

// The default constructor makes a paragraph without a text run of its own, so the given piece is
// the only one in it. The caller passes the result on to a page.
WZMarkupParagraph* paragraph_of(WZMarkupElement* piece)
{
    auto* paragraph = new WZMarkupParagraph();
    paragraph->add_element(piece);
    return paragraph;
}

// The titles "Name" and "Score", one row "Ann" and "12", the second cell
// yellow.
WZMarkupTable* score_table()
{
    auto* table = new WZMarkupTable();
    table->set_title("Name", 0);
    table->set_title("Score", 1);
    table->set_cell("Ann", 0, 0);
    // set_cell returns the cell it filled, so the colour can be set in the same statement.
    table->set_cell("12", 1, 0)->set_background("yellow");
    return table;
}

// The two spaces before bgcolor belong to the expected text: the first attribute of a tag follows
// two spaces, a further one follows a single space. A cell's paragraph ends in a line feed, which
// puts the closing cell tag on a line of its own.
const char* const C_ScoreTable = "<table border cellpadding=5>\n"
                                 "<tr>\n"
                                 "<th><p>Name</p>\n"
                                 "</th>\n"
                                 "<th><p>Score</p>\n"
                                 "</th>\n"
                                 "</tr>\n"
                                 "<tr>\n"
                                 "<td><p>Ann</p>\n"
                                 "</td>\n"
                                 "<td  bgcolor=\"yellow\"><p>12</p>\n"
                                 "</td>\n"
                                 "</tr>\n"
                                 "</table>\n";

// Records the walk's events; start_paragraph can be made to fail.
class RecordingRenderer : public WZMarkupRenderer
{
public:
    // Warn makes the step return a warning code that the walk has to notice; Throw makes it leave
    // by an exception.
    enum class Fail { Nothing, Warn, Throw };

    RecordingRenderer(const WZMarkupPage& page, Fail fail)
        : WZMarkupRenderer(page)
        , m_fail(fail)
    {
    }

    int start_page(const WZMarkupPage&, std::ostream& os) const override { return note(os, "page("); }
    int end_page(const WZMarkupPage&, std::ostream& os) const override { return note(os, ")page"); }
    int start_paragraph(const WZMarkupParagraph&, std::ostream& os) const override
    {
        // Both failures come before the event is noted, so a failed paragraph leaves no "p(" in
        // the stream, and the tests can tell from the text how far the walk came.
        if (m_fail == Fail::Warn)
            return wzwarning(WZErrC_InvalidState, wzlocation(__FILE__, __LINE__), "%s", "stop here");
        if (m_fail == Fail::Throw)
            return wzerror(WZErrC_InvalidState, wzlocation(__FILE__, __LINE__), "%s", "stop here");
        return note(os, "p(");
    }
    int end_paragraph(const WZMarkupParagraph&, std::ostream& os) const override { return note(os, ")p"); }
    int render_base_text(const WZMarkupTextElement& run, std::ostream& os) const override
    {
        // The run's text is added without escaping, so the expected event strings can be read as
        // they stand.
        return note(os, "text:" + run.get_text());
    }
    // A table is a single event here. This override does not go into the cells, so their texts
    // never show up among the events.
    int render_table(const WZMarkupTable&, std::ostream& os) const override { return note(os, "table"); }
    int render_image(const WZMarkupImage&, std::ostream& os) const override { return note(os, "image"); }

private:
    // Every event is followed by a space, the last one too, which is why the expected strings end
    // in a blank. Returning WZErrC_ok lets the walk go on.
    static int note(std::ostream& os, const std::string& event)
    {
        os << event << ' ';
        return WZErrC_ok;
    }
    Fail m_fail;
};
} // namespace

TEST_F(WZHtmlRendererTest, ReleaseNotesAreWrittenByteForByte)
{
    // Passing true asks for the current base style. The fixture has reset it to the unformatted
    // built-in one, so the bold set below is the only formatting in the output.
    WZMarkupPage page(true);
    auto* version = new WZMarkupParagraph("Version 2.0", 0, 0);
    version->set_bold(true);
    page.append(version);
    page.append(new WZMarkupParagraph("- Faster start & exit", 0, 0));
    EXPECT_EQ("<html lang=\"en\">\n"
              "<head>\n"
              "<title></title>\n"
              "</head>\n"
              "<body>\n"
              "<p><b>Version 2.0</b></p>\n"
              "<p>- Faster start &amp; exit</p>\n"
              "</body>\n"
              "</html>\n",
              WZHtmlRenderer::to_string(page));
}

TEST_F(WZHtmlRendererTest, ATableInTheBodyIsWrittenByteForByte)
{
    WZMarkupPage page(true);
    page.append(score_table());
    EXPECT_EQ(html_page(C_ScoreTable), WZHtmlRenderer::to_string(page));
}

TEST_F(WZHtmlRendererTest, FragmentsAreWrittenExactly)
{
    // Each case fills a page of its own and gives only the body text; html_page adds the frame
    // around it. The functions create pieces with new and leave them to the page.
    const struct
    {
        const char* name;
        std::function<void(WZMarkupPage&)> fill;
        std::string body;
    } cases[] = {
        {"an empty page", [](WZMarkupPage&) {}, ""},
        {"a heading of level 3 with two indents", [](WZMarkupPage& p) { p.append(new WZMarkupParagraph("x", 3, 2)); },
         "<h3><UL><UL>x</UL></UL></h3>\n"},
        {"level 7 is still a heading", [](WZMarkupPage& p) { p.append(new WZMarkupParagraph("x", 7, 0)); },
         "<h7>x</h7>\n"},
        {"level 8 is a plain paragraph", [](WZMarkupPage& p) { p.append(new WZMarkupParagraph("x", 8, 2)); },
         "<p><UL><UL>x</UL></UL></p>\n"},
        {"a negative level and indent are plain", [](WZMarkupPage& p) { p.append(new WZMarkupParagraph("x", -1, -3)); },
         "<p>x</p>\n"},
        {"a red bold paragraph",
         [](WZMarkupPage& p) {
             // The colour tag stands outside the bold tag, whatever the order of the calls: here
             // the colour is set first, and in the table cases the order does not show either.
             auto* paragraph = new WZMarkupParagraph("Missing", 0, 0);
             paragraph->set_foreground("#FF0000");
             paragraph->set_bold(true);
             p.append(paragraph);
         },
         "<p><font  color=\"#FF0000\"><b>Missing</b></font></p>\n"},
        {"a run with a link, italics and both colours",
         [](WZMarkupPage& p) {
             // From the outside in, the tags are link, font, italics. Both colours share one font
             // tag, with the text colour first. The & of the link stays bare, where the same
             // character in the text would become &amp;.
             auto* run = new WZMarkupTextElement("go", false);
             run->set_anchor("help.html?a&b");
             run->set_italics(true);
             run->set_foreground("red");
             run->set_background("#00FF00");
             p.append(paragraph_of(run));
         },
         "<p><a href=\"help.html?a&b\"><font  color=\"red\" bgcolor=\"#00FF00\"><i>go</i></font></a></p>\n"},
        {"a background colour alone",
         [](WZMarkupPage& p) {
             // The two spaces after the tag name belong to the first attribute written, whichever
             // colour that is.
             auto* run = new WZMarkupTextElement("x", false);
             run->set_background("blue");
             p.append(paragraph_of(run));
         },
         "<p><font  bgcolor=\"blue\">x</font></p>\n"},
        {"a preformatted run in the body, with no line feed after it",
         [](WZMarkupPage& p) { p.append(new WZMarkupTextElement("a\nb", true)); }, "<pre>a<br>b</pre>"},
        {"a text run in a page is escaped; UTF-8 and quotes pass",
         [](WZMarkupPage& p) { p.append(paragraph_of(new WZMarkupTextElement("A & B \"\xC3\xA9\"", false))); },
         "<p>A &amp; B \"\xC3\xA9\"</p>\n"},
        {"a built-in picture goes through qrc", [](WZMarkupPage& p) { p.append(new WZMarkupImage(":images/x.png")); },
         "<img src=\"qrc:images/x.png\">\n"},
        {"a resource path stays as it is", [](WZMarkupPage& p) { p.append(new WZMarkupImage(":/icons/a.png")); },
         "<img src=\":/icons/a.png\">\n"},
        {"an image name is escaped", [](WZMarkupPage& p) { p.append(new WZMarkupImage("a&b.png")); },
         "<img src=\"a&amp;b.png\">\n"},
        {"an image without a name writes nothing", [](WZMarkupPage& p) { p.append(new WZMarkupImage("")); }, ""},
        {"an image's attributes are not written",
         [](WZMarkupPage& p) {
             // Neither the bold nor the link of the image leaves a trace. The image ends its own
             // line, so the paragraph's closing tag starts the next one.
             auto* image = new WZMarkupImage("x.png");
             image->set_bold(true);
             image->set_anchor("y");
             p.append(paragraph_of(image));
         },
         "<p><img src=\"x.png\">\n</p>\n"},
        {"a cell with a text colour, and one with both",
         [](WZMarkupPage& p) {
             auto* table = new WZMarkupTable();
             // In a cell the text colour becomes a style attribute, while the background is
             // written as bgcolor.
             table->set_cell("a", 0, 0)->set_foreground("red");
             WZMarkupTableCell* both = table->set_cell("b", 1, 0);
             both->set_foreground("red");
             both->set_background("yellow");
             // Bold set on the cell itself is missing from the expected text; formatting shows
             // when it is set on the cell's paragraph, as in the italics case further down.
             both->set_bold(true);
             p.append(table);
         },
         "<table border cellpadding=5>\n<tr>\n<td  style=\"color:red\"><p>a</p>\n</td>\n"
         "<td  style=\"color:red\" bgcolor=\"yellow\"><p>b</p>\n</td>\n</tr>\n</table>\n"},
        {"an empty title over a row-header column makes a titles row",
         [](WZMarkupPage& p) {
             auto* table = new WZMarkupTable();
             // A title set to an empty text still gets its header cell, which keeps "A" above the
             // second column.
             table->set_title("", 0);
             table->set_title("A", 1);
             p.append(table);
         },
         "<table border cellpadding=5>\n<tr>\n<th><p></p>\n</th>\n<th><p>A</p>\n</th>\n</tr>\n</table>\n"},
        {"columns without titles or rows write the frame only",
         [](WZMarkupPage& p) {
             auto* table = new WZMarkupTable();
             // Three columns exist, but with no title and no row there is no row tag at all, not
             // even an empty one.
             table->set_columns(3);
             p.append(table);
         },
         "<table border cellpadding=5>\n</table>\n"},
        {"a cell's paragraph keeps its formatting",
         [](WZMarkupPage& p) {
             auto* table = new WZMarkupTable();
             // get_paragraph gives access to the paragraph inside the cell, so the italics end up
             // around the text within its tags.
             table->set_cell("x", 0, 0)->get_paragraph().set_italics(true);
             p.append(table);
         },
         "<table border cellpadding=5>\n<tr>\n<td><p><i>x</i></p>\n</td>\n</tr>\n</table>\n"},
        {"a table inside a paragraph stands within its tags",
         [](WZMarkupPage& p) { p.append(paragraph_of(score_table())); }, std::string("<p>") + C_ScoreTable + "</p>\n"},
        {"a paragraph in a paragraph and a lone cell write nothing, the walk goes on",
         [](WZMarkupPage& p) {
             // The outer paragraph still writes its own tags around the skipped inner one. The
             // cell and the plain element add nothing, and "shown" proves that the walk passed all
             // three.
             p.append(paragraph_of(new WZMarkupParagraph("hidden", 0, 0)));
             p.append(new WZMarkupTableCell());
             p.append(new WZMarkupElement(false));
             p.append(new WZMarkupParagraph("shown", 0, 0));
         },
         "<p></p>\n<p>shown</p>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupPage page(true);
        c.fill(page);
        EXPECT_EQ(html_page(c.body), WZHtmlRenderer::to_string(page));
    }
}

TEST_F(WZHtmlRendererTest, PageAttributesAreWrittenUnescaped)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* background;
        const char* text;
        const char* bodyTag;
    } cases[] = {
        {"a title with & stays as it is", "A & B", "", "", "<body>"},
        {"both colours, background first", "", "white", "black", "<body bgcolor=\"white\" text=\"black\">"},
        {"a text colour alone", "", "", "#000000", "<body text=\"#000000\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZMarkupPage page(true);
        page.set_title(c.title);
        // An empty colour leaves its attribute out, so with both empty the tag is a bare <body>.
        page.set_background(c.background);
        page.set_foreground(c.text);
        page.set_bold(true); // not written for a page
        page.add_paragraphs("A & B");
        // The same "A & B" appears twice in the first case: bare in the title and as &amp; in the
        // paragraph.
        EXPECT_EQ(html_page("<p>A &amp; B</p>\n", c.title, c.bodyTag), WZHtmlRenderer::to_string(page));
    }
}

TEST_F(WZHtmlRendererTest, EscapeCharactersEscapesTextAndPassesTheByteAfterEsc)
{
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x1bb" would be read as one character, not as ESC and b. Before "<" or a line feed no split
    // is needed.
    const struct
    {
        const char* name;
        std::string text;
        std::string expect;
    } cases[] = {
        {"markup characters and a line feed", "a<b>&c\nd", "a&lt;b&gt;&amp;c<br>d"},
        {"ESC keeps the next < raw", "a\x1b<b>&c\nd", "a<b&gt;&amp;c<br>d"},
        {"ESC keeps a line feed raw", "a\x1b\nb", "a\nb"},
        {"two ESC write one",
         "a\x1b\x1b"
         "b",
         "a\x1b"
         "b"},
        {"an ESC at the end writes nothing", "ab\x1b", "ab"},
        {"quotes, carriage returns and UTF-8 pass", "\"x\"\r\xE2\x82\xAC", "\"x\"\r\xE2\x82\xAC"},
        {"an empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ESC itself is dropped and the byte after it is copied untouched. In "a ESC ESC b" the
        // first ESC is dropped and the second is that next byte, so one remains; an ESC at the end
        // has no byte to protect.
        EXPECT_EQ(c.expect, WZHtmlRenderer::escape_characters(c.text));
    }
}

TEST_F(WZHtmlRendererTest, StreamingARendererWritesTheSameTextAsToString)
{
    WZMarkupPage page(true);
    page.set_title("Scores");
    page.add_paragraphs("one\ntwo");
    page.append(score_table());
    const WZHtmlRenderer renderer(page);
    std::ostringstream streamed;
    streamed << renderer;
    EXPECT_EQ(WZHtmlRenderer::to_string(page), streamed.str());
    // Agreement between the two ways of writing would not reveal an error they share, so the
    // streamed text is also compared with the spelled-out page.
    EXPECT_EQ(html_page("<p>one</p>\n<p>two</p>\n" + std::string(C_ScoreTable), "Scores"), streamed.str());
}

TEST_F(WZHtmlRendererTest, LongTextsComeOutWholeAtEverySize)
{
    // to_string gathers the text in blocks of 32 KiB; texts ending just
    // before, at and after a block's end, and long ones, must all come out
    // whole.
    const size_t frame = html_page("<pre></pre>").size();
    const size_t block = 32 * 1024;
    const struct
    {
        const char* name;
        size_t total;
    } cases[] = {
        {"one byte short of a block", block - 1},      {"exactly one block", block},
        {"one byte into the second block", block + 1}, {"exactly three blocks", 3 * block},
        {"a megabyte and a bit", 1024 * 1024 + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(c.total - frame, 'x');
        // Every 1000th byte gets a letter that depends on its position, "a" at 0, "m" at 1000, "y"
        // at 2000. A lost, repeated or swapped block then changes the text even where the length
        // is right.
        for (size_t i = 0; i < text.size(); i += 1000)
            text[i] = 'a' + static_cast<char>(i % 26);
        WZMarkupPage page(true);
        // The run holds only letters, so escaping adds no bytes and the size worked out above
        // holds.
        page.append(new WZMarkupTextElement(text, true));
        const std::string html = WZHtmlRenderer::to_string(page);
        EXPECT_EQ(c.total, html.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to a megabyte of text
        // twice.
        EXPECT_TRUE(html == html_page("<pre>" + text + "</pre>")) << "the text differs";
    }
}

TEST_F(WZMarkupRendererWalk, EventsComeInReadingOrderAndTheBaseWritesNothing)
{
    WZMarkupPage page(true);
    page.add_paragraphs("a");
    page.append(new WZMarkupImage("x"));
    auto* paragraph = new WZMarkupParagraph("b", 0, 0);
    // The paragraph already holds the run "b" from its constructor, so the table comes second in
    // it, and its event follows that of the text.
    paragraph->add_element(score_table());
    page.append(paragraph);

    std::ostringstream events;
    EXPECT_EQ(WZErrC_ok, RecordingRenderer(page, RecordingRenderer::Fail::Nothing).render(events));
    EXPECT_EQ("page( p( text:a )p image p( text:b table )p )page ", events.str());
    std::ostringstream nothing;
    // The base class can be used as it is: its steps report success without touching the stream,
    // so a derived renderer overrides just what it wants to write.
    EXPECT_EQ(WZErrC_ok, WZMarkupRenderer(page).render(nothing));
    EXPECT_EQ("", nothing.str());
}

TEST_F(WZMarkupRendererWalk, AWarningFromAStepStopsTheWalk)
{
    WZMarkupPage page(true);
    // The second paragraph is there to show that the walk stops: had it gone on, more events would
    // follow the failed step.
    page.add_paragraphs("a\nb");
    const RecordingRenderer renderer(page, RecordingRenderer::Fail::Warn);
    std::ostringstream os;
    const int ret = renderer.render(os);
    EXPECT_TRUE(iswzwarn(ret));
    // The returned number holds more than the error code, so compute_code extracts the code before
    // the comparison.
    EXPECT_EQ(WZErrC_InvalidState, WZErrDetails::compute_code(ret));
    EXPECT_EQ("page( ", os.str()) << "neither end_paragraph nor end_page runs";
    // A warning leaves a record as well. It has to exist before the next line reads from it, hence
    // the ASSERT.
    ASSERT_NE(nullptr, get_wzerror()->error_details());
    // The warning was raised in this test file, yet its location names the renderer's source: the
    // walk adds its own place as the code passes through it.
    EXPECT_NE(std::string::npos, get_wzerror()->error_details()->get_location().find("wzmarkuprenderer.cpp"));
}

TEST_F(WZMarkupRendererWalk, AThrownRecordPassesOnWithTheWalksPlace)
{
    WZMarkupPage page(true);
    page.add_paragraphs("a");
    const RecordingRenderer renderer(page, RecordingRenderer::Fail::Throw);
    std::ostringstream os;
    // raised_by catches what the call throws and returns its code and location for the checks
    // below.
    const Raised raised = raised_by([&] { renderer.render(os); });
    EXPECT_TRUE(raised.thrown);
    EXPECT_EQ(WZErrC_InvalidState, raised.code);
    EXPECT_NE(std::string::npos, raised.location.find("wzmarkuprenderer.cpp")) << raised.location;
    // What was written before the exception stays in the stream; nothing is taken back.
    EXPECT_EQ("page( ", os.str());
}

TEST_F(WZMarkupRendererWalk, AnErrorPageShowsTheUserMessage)
{
    WZErrDetails details;
    // The record holds a text for the user and one for the system; only the user's may reach the
    // page.
    details.set_details("Corrupt map.", WZErrAspectUser);
    details.set_details("system text", WZErrAspectSystem);
    WZMarkupPage page(true);
    // The error page does not take over this title: the expected text below has an empty one.
    page.set_title("Document");
    const WZHtmlRenderer renderer(page);
    std::ostringstream os;
    // Showing the error counts as success, so the result is WZErrC_ok and not the code of the
    // record.
    EXPECT_EQ(WZErrC_ok, renderer.handle_error(details, os));
    EXPECT_EQ(html_page("<p>Corrupt map.</p>\n"), os.str());
}
