/*
 * Shows a manual page in a tinted panel and remembers, page by page, whether the user has finished
 * with it. initialise drives the work: it looks for the page's file, asks is_shown for the stored
 * state, counts the showing, rebuilds the button strip and loads the page. Closing, by the
 * standard button or by one from add_button, goes through do_close, which stores the closing word
 * and emits guide_closed. These steps share m_page, from which the storage key is built, so it has
 * to be set before a showing is counted or a guide is closed.
 */
#include "LibGui/qt/wzguideformqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/help/wzhelp.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wztextbrowserqt.h"

#include <QUrl>
#include <QVBoxLayout>

#include <ostream>
#include <set>

// Changing this prefix or the word below would cut the program off from the values already stored,
// and closed guides would appear again.
const std::string WZGuideFormQt::C_ParamHeader = "Guide.";
// Must not begin with a digit: increment_count tells it from a count by the first character alone.
const std::string WZGuideFormQt::C_ParamClose = "Close";

namespace {

// A guide's memory is a convenience: a value that cannot be stored (a full
// disk) is reported, and the guide and the program go on.
void store(const std::string& key, const std::string& value)
{
    (void)wzhandle_error(WZ_CATCH_VALUE(wzparam()->set_system_value(key, value)),
                         WZErrSeverityFatal); // told; only a fatal error ends the program
}

} // namespace

WZGuideFormQt::WZGuideFormQt(QWidget* parent)
    : QWidget(parent)
    , m_isShown(-1)
    , m_verticalLayout(nullptr)
    , m_guideText(nullptr)
    , m_buttonBox(nullptr)
{
    setup_form();
    QMetaObject::connectSlotsByName(this);
    set_defaults(false);
}

WZGuideFormQt::~WZGuideFormQt() = default;

// The page goes above, the button strip below. The children have this widget as their Qt parent,
// which deletes them, so the members are plain pointers.
void WZGuideFormQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZGuideFormQt");
    resize(400, 300);
    setWindowTitle("Form");
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName("verticalLayout");
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_guideText = new WZTextBrowserQt(this);
    m_guideText->setObjectName("guideText");
    m_guideText->setFocusPolicy(Qt::NoFocus);
    m_verticalLayout->addWidget(m_guideText);
    m_buttonBox = new WZButtonBoxQt(this);
    m_buttonBox->setObjectName("buttonBox");
    m_buttonBox->setStyleSheet("background-color: rgb(255, 163, 167);");
    m_buttonBox->setFrameShape(QFrame::StyledPanel);
    m_buttonBox->setFrameShadow(QFrame::Raised);
    m_verticalLayout->addWidget(m_buttonBox);
}

void WZGuideFormQt::set_defaults(bool)
{
    m_page.clear();
    m_isShown = -1;
    m_url = WZHelp::get_home();
}

void WZGuideFormQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZGuideFormQt", os, indent);
    d.add_entry("m_url", m_url);
}

std::ostream& operator<<(std::ostream& os, const WZGuideFormQt& guide)
{
    guide.dump(os, 0);
    return os;
}

std::string WZGuideFormQt::param_name(const std::string& page)
{
    return C_ParamHeader + page;
}

// m_isShown caches the answer for m_page: -1 is not read yet, 0 open, 1 closed. A different page
// resets the cache and becomes m_page, so this call also chooses the key that increment_count and
// do_close write to.
bool WZGuideFormQt::is_shown(const std::string& page)
{
    if (page != m_page) {
        m_page = page;
        m_isShown = -1;
    } else if (m_isShown == 0 || m_isShown == 1) {
        return m_isShown == 1;
    }
    const bool closed = wzparam()->get_system_value(param_name(page)) == C_ParamClose;
    m_isShown = closed ? 1 : 0;
    return closed;
}

// Rewrites the stored value of m_page. Successive showings leave 1, 2, 3, 4 and then the closing
// word: a stored 3 fails count > 3 and becomes 4, a stored 4 passes it.
void WZGuideFormQt::increment_count(bool counting)
{
    if (!counting)
        return;
    const std::string key = param_name(m_page);
    const std::string value = wzparam()->get_system_value(key);
    if (value.empty()) {
        store(key, "1");
        return;
    }
    if (value[0] < '0' || value[0] > '9')
        return;
    const int count = wz_string_to_int(value, 0);
    store(key, count > 3 ? C_ParamClose : std::to_string(count + 1));
}

int WZGuideFormQt::initialise(const std::string& page, bool closable)
{
    // A guide whose page cannot be found is no guide: an empty panel would
    // only cover the window. It stays hidden, and the missing page is
    // named once on the error output for whoever installed the program.
    const std::string path = WZHelp::expand_section(page);
    if (!wz_file_exists(path)) {
        hide();
        m_buttonBox->clear();
        static std::set<std::string> reported;
        if (reported.insert(path).second)
            qWarning("The guide page %s was not found; the guide is not shown.", path.c_str());
        return WZErrC_ok;
    }
    // Has to come before increment_count, which takes its key from the m_page set in here.
    const bool closed = is_shown(page);
    bool withButton = true;
    if (closed && closable) {
        hide();
        m_buttonBox->clear();
    } else {
        show();
        increment_count(closable);
        // Without this a form used for a second page would gather a second closing button.
        m_buttonBox->clear();
        if (!closable) {
            m_buttonBox->hide();
            withButton = false;
        }
    }
    if (withButton) {
        m_buttonBox->show();
        m_buttonBox->add_button("Ok, Got It", "", "Close this guide.", false, true, "1do_close()", "", this);
    }
    m_page = page;
    m_url = WZHelp::file_url(WZHelp::expand_section(page));
    m_guideText->setStyleSheet("background-color: rgb(255,240,240);");
    m_buttonBox->setStyleSheet("background-color: rgb(255,163,163);");
    m_guideText->setSource(QUrl(QString::fromStdString(m_url)));
    return WZErrC_ok;
}

void WZGuideFormQt::do_close()
{
    // Set before storing, so that this form holds the page closed even when the value cannot be
    // written.
    m_isShown = 1;
    store(param_name(m_page), C_ParamClose);
    hide();
    emit guide_closed();
}

// Call it after initialise, which empties the strip and sets the page that do_close records. The
// guide closes before receiver's slot runs, as Qt serves direct connections in the order they were
// made.
void WZGuideFormQt::add_button(const std::string& text, const std::string& slot, QWidget* receiver)
{
    show();
    m_buttonBox->show();
    WZButtonQt* button = m_buttonBox->add_button(text, "", "", false, false, "", "", nullptr);
    connect(button, &QAbstractButton::clicked, this, &WZGuideFormQt::do_close);
    if (!slot.empty() && receiver != nullptr)
        connect(button, SIGNAL(clicked()), receiver, slot.c_str());
}
