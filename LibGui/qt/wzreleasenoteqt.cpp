/*
 * Shows a plain-text notes file in a modal dialog. start makes the dialog and runs it through
 * WZWidgetMgrQt; the constructor only builds the widgets and the close button, and update_display
 * fills in the heading and the notes. For these, render_notes reads the file line by line,
 * note_text cleans each line, and the paragraphs gathered in a WZMarkupPage are written out as
 * HTML for the text browser.
 */
#include "LibGui/qt/wzreleasenoteqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/textstr/wzwhitespace.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "LibMarkup/html/wzhtmlrenderer.h"
#include "LibMarkup/markup/wzmarkuppage.h"
#include "LibMarkup/markup/wzmarkupparagraph.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>

const std::string WZReleaseNoteQt::C_ReleaseNote = "LatestChanges.txt";

namespace {

// One line of the notes as the text of its paragraph: blanks and line ends
// trimmed, tabs as spaces, and every other control character removed. The
// renderer writes the byte after an ESC unescaped, so an ESC left in the
// file's text would let it write its own tags ("\x1b<b>" as a real <b>).
std::string note_text(const std::string& line)
{
    // Tabs must become spaces before the filter below, which would drop them as control characters
    // and join the words on either side.
    std::string text = wz_clean_string(line, /*tabs=*/true, /*line_breaks=*/true, /*leading=*/true, /*trailing=*/true);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) {
                                  // Where char is signed, the bytes of a UTF-8 letter such as "é"
                                  // are negative and would pass for control characters; as
                                  // unsigned values they are 0x80 or more and stay.
                                  const auto byte = static_cast<unsigned char>(c);
                                  return byte < 0x20 || byte == 0x7f;
                              }),
               text.end());
    // Trimmed a second time because removing a control character can uncover blanks that stood
    // behind it, and render_notes looks for "-" in the first place only.
    return wz_clean_string(text, false, false, /*leading=*/true, /*trailing=*/true);
}

} // namespace

WZReleaseNoteQt::WZReleaseNoteQt(QWidget* parent)
    : WZDialogQt(parent)
{
    start_form("WZReleaseNoteQt", 394, 515, "New Features");
    verticalLayout = tight_column(this, "verticalLayout");
    mButtonBox = raised_panel(new WZButtonBoxQt(this), "mButtonBox");
    verticalLayout->addWidget(mButtonBox);
    mainFrame = raised_panel(new QFrame(this), "mainFrame");
    verticalLayout_2 = tight_column(mainFrame, "verticalLayout_2");
    releaseLabel = new QLabel(mainFrame);
    releaseLabel->setObjectName("releaseLabel");
    QFont font;
    font.setPointSize(15);
    font.setItalic(true);
    releaseLabel->setFont(font);
    releaseLabel->setStyleSheet("background: lightgreen;");
    releaseLabel->setAlignment(Qt::AlignCenter);
    releaseLabel->setWordWrap(false);
    releaseLabel->setMargin(8);
    // Stands until update_display writes the heading with the application's own name and release.
    releaseLabel->setText("New in Wazelo App 1.1.1");
    verticalLayout_2->addWidget(releaseLabel);
    textBrowser = new QTextBrowser(mainFrame);
    textBrowser->setObjectName("textBrowser");
    verticalLayout_2->addWidget(textBrowser);
    verticalLayout->addWidget(mainFrame);
    buttonBox = raised_panel(new WZButtonBoxQt(this), "buttonBox");
    verticalLayout->addWidget(buttonBox);
    QMetaObject::connectSlotsByName(this);
    // Comes last, as it links the two button boxes made above.
    set_defaults(false);
}

WZReleaseNoteQt::~WZReleaseNoteQt() = default;

void WZReleaseNoteQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    buttonBox->set_link(mButtonBox);
    buttonBox->add_close(this, &WZReleaseNoteQt::close_pressed, "Close this dialog.", /*spacer=*/true);
}

void WZReleaseNoteQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZReleaseNoteQt", os, indent);
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZReleaseNoteQt& dialog)
{
    dialog.dump(os, 0);
    return os;
}

int WZReleaseNoteQt::start(QWidget* parent)
{
    auto* dialog = new WZReleaseNoteQt(parent);
    // The dialog deletes itself on closing, so the pointer must not be used after this call.
    const int ran = WZ_PASS_ON(WZWidgetMgrQt::exec_dialog(*dialog));
    if (iswzwarn(ran))
        return ran;
    return WZErrC_ok;
}

std::string WZReleaseNoteQt::render_notes(const std::string& path)
{
    WZMarkupPage page(false);
    // Opened as binary, a file with CR LF line ends keeps the CR at the end of each line read;
    // note_text trims it.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A failed open leaves the stream false, so the loop is skipped and the page stays empty. A
    // last line without a line end is still read.
    while (in && std::getline(in, line)) {
        const std::string text = note_text(line);
        auto* paragraph = new WZMarkupParagraph(text, 0, 0);
        // The text is trimmed by now, so "  - Faster start" is tested as "- Faster start" and
        // stays plain, while "Printing" turns bold.
        if (text.empty() || text[0] != '-')
            paragraph->set_bold(true);
        page.append(paragraph);
    }
    return WZHtmlRenderer::to_string(page);
}

int WZReleaseNoteQt::update_display()
{
    const WZApplication* app = wzapplication();
    releaseLabel->setText(
        QString::fromStdString("New Features in " + app->get_application() + " " + app->get_release() + "."));
    // The documentation folder ends in a separator already; the doubled one
    // does no harm.
    textBrowser->setHtml(QString::fromStdString(render_notes(app->get_doc_dir() + "/" + C_ReleaseNote)));
    return WZErrC_ok;
}

void WZReleaseNoteQt::close_pressed()
{
    dialog_done(WZErrC_ok, false);
}
