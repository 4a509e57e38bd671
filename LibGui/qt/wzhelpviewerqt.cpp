/*
 * Opens the user manual in a window of its own and searches it across pages. A static initialiser
 * hands open_viewer to WZHelp, and each call of it creates a viewer and passes the page and the
 * home page to start. From then on the browser's history is the centre: loading a page or stepping
 * through the history makes the browser emit historyChanged, which brings update_display to
 * refresh the title and the buttons. The search keeps its place in m_searchIndex, an index into
 * the list of pages linked from the home page, and moving by Back, Forward or Home resets it.
 */
#include "LibGui/qt/wzhelpviewerqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/help/wzhelp.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztextbrowserqt.h"

#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QTextCursor>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <ostream>

namespace {

// Every call makes a new window. It returns while that window is still open, so the viewer has to
// look after its own lifetime.
int open_viewer(const std::string& page_path, const std::string& home_path, QWidget* parent)
{
    auto* viewer = new WZHelpViewerQt(parent);
    // Nothing else keeps a viewer: closing it ends it.
    viewer->setAttribute(Qt::WA_DeleteOnClose, true);
    return viewer->start(page_path, home_path);
}

// The manual opens in this window wherever the GUI library is linked.
const bool installed = [] {
    WZHelp::set_viewer(&open_viewer);
    return true;
}();

} // namespace

WZHelpViewerQt::WZHelpViewerQt(QWidget* parent)
    : WZDialogQt(parent)
    , m_forwardButton(nullptr)
    , m_backButton(nullptr)
    , m_homeButton(nullptr)
    , m_searchField(nullptr)
    , m_findButton(nullptr)
    , m_nextButton(nullptr)
    , m_form()
    , m_searchIndex(-1)
{
    static_cast<void>(installed);
    setup_form();
    // Qt connects on_textBrowser_historyChanged here by matching the child's object name, so
    // setup_form must have created and named the browser first.
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZHelpViewerQt::~WZHelpViewerQt() = default;

// From top to bottom: button strip, title, page, search bar. The widgets belong to their Qt
// parents; m_form only points to them. The buttons themselves are added in set_defaults.
void WZHelpViewerQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZHelpViewerQt");
    resize(813, 802);
    setWindowTitle("Dialog");
    Form& f = m_form;
    f.verticalLayout_2 = new QVBoxLayout(this);
    f.verticalLayout_2->setObjectName("verticalLayout_2");
    f.verticalLayout_2->setSpacing(0);
    f.verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    f.centralwidget = new QWidget(this);
    f.centralwidget->setObjectName("centralwidget");
    f.verticalLayout_2->addWidget(f.centralwidget);
    f.verticalLayout = new QVBoxLayout(f.centralwidget);
    f.verticalLayout->setObjectName("verticalLayout");
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);
    f.mButtonBox = raised_panel(new WZButtonBoxQt(f.centralwidget), "mButtonBox");
    f.verticalLayout->addWidget(f.mButtonBox);
    f.titleLabel = new QLabel(f.centralwidget);
    f.titleLabel->setObjectName("titleLabel");
    QFont bold;
    bold.setBold(true);
    bold.setWeight(75);
    f.titleLabel->setFont(bold);
    f.titleLabel->setWordWrap(true);
    f.titleLabel->setMargin(5);
    // A placeholder, replaced by update_display when the first page is loaded.
    f.titleLabel->setText("TextLabel");
    f.verticalLayout->addWidget(f.titleLabel);
    f.textBrowser = new WZTextBrowserQt(f.centralwidget);
    f.textBrowser->setObjectName("textBrowser");
    f.textBrowser->setFocusPolicy(Qt::NoFocus);
    f.textBrowser->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    f.verticalLayout->addWidget(f.textBrowser);
    f.searchBox = raised_panel(new WZButtonBoxQt(f.centralwidget), "searchBox");
    f.verticalLayout->addWidget(f.searchBox);
}

void WZHelpViewerQt::set_defaults(bool withBase)
{
    if (withBase)
        WZDialogQt::set_defaults(true);
    m_url.clear();
    m_home.clear();
    m_homeFile.clear();
    m_searchIndex = -1;
    setWindowTitle(QString::fromStdString(wzapplication()->get_application() + " Help"));
    setWindowIcon(QIcon(QString::fromStdString(wzapplication()->get_logo())));

    WZButtonBoxQt* strip = m_form.mButtonBox;
    // The slot texts carry the leading 1 that Qt's SLOT macro puts before a signature. The
    // compiler does not check them, so a renamed slot must be renamed here as well.
    strip->add_close("1close_pressed()", "Close the user manual", true, this);
    m_findButton = strip->add_button("", ":/LibGui/images/32/Find.png", "Search in the user manual.", true, false,
                                     "1search_pressed()", "Ctrl+F", this);
    m_homeButton = strip->add_button("", ":/LibGui/images/32/Home.png", "Go to the index page.", true, false,
                                     "1home_pressed()", "Alt+Home", this);
    m_forwardButton = strip->add_button("", ":/LibGui/images/32/Forward.png", "Go forward to before you pressed back.",
                                        true, false, "1forward_pressed()", "Right", this);
    m_backButton = strip->add_button("", ":/LibGui/images/32/Back.png", "Go back to the last page.", true, false,
                                     "1back_pressed()", "Left", this);

    WZButtonBoxQt* search = m_form.searchBox;
    m_nextButton = search->add_button("Find Next", "", "Find the next instance.", true, true, "1next_pressed()", "Down",
                                      this);
    m_searchField = search->add_line_edit("The text to search for.", true, false, "", "", "1next_pressed()", this);
    m_searchField->add_clear_button();
    search->add_button("", ":/LibGui/images/32/Close.png", "Close the search bar.", false, false, "1search_closed()",
                       "Ctrl+Alt+F", this);
    connect(m_searchField, &WZLineEditQt::focused, this, &WZHelpViewerQt::search_focused);
    // The bar stays hidden until search_pressed shows it.
    search->hide();
}

void WZHelpViewerQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZHelpViewerQt", os, indent);
    d.add_entry("m_url", m_url);
    d.add_entry("m_home", m_home);
    d.add_entry("m_homeFile", m_homeFile);
    for (size_t i = 0; i < m_helpFiles.size(); ++i)
        d.add_entry("m_helpFiles", m_helpFiles[i], static_cast<int>(i));
    d.write_heading("Base Class");
    WZDialogQt::dump(os, indent + 1);
}

std::ostream& operator<<(std::ostream& os, const WZHelpViewerQt& viewer)
{
    viewer.dump(os, 0);
    return os;
}

int WZHelpViewerQt::start(const std::string& page_path, const std::string& home_path)
{
    // The home page is kept in two forms: m_home is a URL to load and to compare with the
    // browser's source, m_homeFile the plain path that get_index_links opens as a file. Both are
    // set before setSource, because loading emits historyChanged and update_display then compares
    // the new page with m_home to enable or disable Home.
    m_url = WZHelp::file_url(page_path);
    m_home = WZHelp::file_url(home_path);
    m_homeFile = home_path;
    m_form.textBrowser->setSource(QUrl(QString::fromStdString(m_url)));
    // A copy of the program without its Resources folder showed an empty
    // page: say what is missing and where it was looked for.
    if (!wz_file_exists(page_path))
        m_form.textBrowser->setHtml("<p>The user manual was not found.</p><p>There is no page "
                                    + QString::fromStdString(page_path).toHtmlEscaped() + ".</p>");
    // Its form's size is larger than a small screen: the application fits
    // it to the screen as it is shown.
    show();
    return WZErrC_ok;
}

// historyTitle(0) is the title of the page now shown; without one the label ends after "User
// Manual". Home is enabled by comparing whole URLs, so the home page opened at an anchor counts as
// another page.
int WZHelpViewerQt::update_display()
{
    WZTextBrowserQt* browser = m_form.textBrowser;
    std::string title = wzapplication()->get_application() + " User Manual";
    const QString pageTitle = browser->historyTitle(0);
    if (!pageTitle.isEmpty())
        title += ": " + pageTitle.toUtf8().toStdString();
    m_form.titleLabel->setText(QString::fromStdString(title));
    m_backButton->setEnabled(browser->isBackwardAvailable());
    m_forwardButton->setEnabled(browser->isForwardAvailable());
    m_homeButton->setEnabled(browser->source().toString().toUtf8().toStdString() != m_home);
    return WZErrC_ok;
}

// Moving by hand restarts the search through the linked pages: next_pressed increments the index
// before using it, so -1 makes entry 0, the home page, the next one tried.
void WZHelpViewerQt::back_pressed()
{
    m_searchIndex = -1;
    m_form.textBrowser->backward();
}

void WZHelpViewerQt::forward_pressed()
{
    m_searchIndex = -1;
    m_form.textBrowser->forward();
}

void WZHelpViewerQt::home_pressed()
{
    m_searchIndex = -1;
    if (m_form.textBrowser->source().toString().toUtf8().toStdString() != m_home)
        m_form.textBrowser->setSource(QUrl(QString::fromStdString(m_home)));
}

void WZHelpViewerQt::close_pressed()
{
    dialog_done(1, false);
}

void WZHelpViewerQt::search_pressed()
{
    m_searchIndex = -1;
    m_form.searchBox->show();
    m_searchField->setFocus(Qt::OtherFocusReason);
}

// The index can stay as it is, since search_pressed resets it when the bar is opened again.
void WZHelpViewerQt::search_closed()
{
    m_form.searchBox->hide();
}

// The name makes the connection: on_, the browser's object name, then the signal. Renaming either
// the slot or the object would end the updates without a compile error.
void WZHelpViewerQt::on_textBrowser_historyChanged()
{
    const int value = WZ_CATCH_VALUE(update_display());
    wzhandle_error(value, 2);
}

void WZHelpViewerQt::search_focused()
{
    // textCursor returns a copy, so the change takes effect only through setTextCursor. Clearing
    // the selection keeps the cursor's position, and the next search goes on from there.
    QTextCursor cursor = m_form.textBrowser->textCursor();
    cursor.clearSelection();
    m_form.textBrowser->setTextCursor(cursor);
}

void WZHelpViewerQt::get_index_links()
{
    m_helpFiles.clear();
    // Added before the file is opened, so the list is not empty even if opening fails, and
    // next_pressed does not try to read the file again on each press.
    m_helpFiles.push_back(m_homeFile);
    QFile file(QString::fromStdString(m_homeFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString marker = "href=\"";
    while (!in.atEnd()) {
        const QString line = in.readLine();
        int from = 0;
        // Collects every target on the line. For href="a.html" at the start of a line, at is 0,
        // start 6 and end 12, which gives a.html, and the next look begins at 12. The marker is
        // matched exactly, in lower case and with a double quote.
        for (;;) {
            const int at = line.indexOf(marker, from);
            if (at < 0)
                break;
            const int start = at + marker.size();
            int end = line.indexOf('"', start);
            // A target whose closing quote is not on this line is cut at the line's end; from then
            // equals the line's length and the loop stops.
            if (end < 0)
                end = line.size();
            m_helpFiles.push_back(line.mid(start, end - start).toUtf8().toStdString());
            from = end;
        }
    }
}

// find looks forward from the cursor and does not wrap round, so a caller that wants the whole
// page must move the cursor to the start first.
bool WZHelpViewerQt::find_text(const QString& text)
{
    WZTextBrowserQt* browser = m_form.textBrowser;
    if (!browser->find(text))
        return false;
    // The browser takes the keyboard (and becomes editable) while text is
    // selected, for the copy keys; a hit selected by the search must not
    // take the next Enter or letter from the search field, or the page's
    // text would be typed over.
    if (QWidget::keyboardGrabber() == browser)
        browser->releaseKeyboard();
    browser->setReadOnly(true);
    return true;
}

// Searches the rest of the shown page first, then the listed pages. After a hit the page stays
// open and m_searchIndex keeps its place: a hit in entry 2 means that later presses finish that
// page and then go on to entry 3. Past the last entry nothing more is loaded until the index is
// reset.
void WZHelpViewerQt::next_pressed()
{
    const QString text = m_searchField->text();
    if (text.isEmpty())
        return;
    if (m_helpFiles.empty())
        get_index_links();
    if (find_text(text))
        return;
    WZTextBrowserQt* browser = m_form.textBrowser;
    for (;;) {
        ++m_searchIndex;
        if (m_searchIndex >= static_cast<int>(m_helpFiles.size()))
            return;
        // The cursor and the history depth must be taken before setSource, as they are what a miss
        // is undone with.
        const QTextCursor before = browser->textCursor();
        const int depth = browser->backwardHistoryCount();
        browser->setSource(QUrl(QString::fromStdString(m_helpFiles[static_cast<size_t>(m_searchIndex)])));
        // A target naming the page shown (or an anchor on it) loads nothing
        // new, so there is no step to go back.
        const bool loaded = browser->backwardHistoryCount() > depth;
        // Puts the search at the top of the page, which also covers the part before the old cursor
        // when the page was already open.
        browser->moveCursor(QTextCursor::Start);
        if (find_text(text))
            return;
        // A miss leaves the reader where the search began: a loaded page is undone by one step
        // back, otherwise only the cursor has moved and is put back.
        if (loaded)
            browser->backward();
        else
            browser->setTextCursor(before);
    }
}

void WZHelpViewerQt::search_enter_pressed()
{
    next_pressed();
}
