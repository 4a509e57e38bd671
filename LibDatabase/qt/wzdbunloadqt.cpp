#include "LibDatabase/qt/wzdbunloadqt.h"

#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/db/wzdatabase.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wzsetcursorqt.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

const std::string WZDBUnloadQt::C_Save = "Save";
const std::string WZDBUnloadQt::C_Discard = "Discard";
const int WZDBUnloadQt::C_MaxWaits = 60;

WZDBUnloadQt::WZDBUnloadQt(WZDatabase& db, WZDBManagerQt& window, bool wait, bool ending)
    : WZWidgetQt(&window)
    , m_db(db)
    , m_window(window)
    , m_wait(wait)
    , m_ending(ending)
    , m_discarded(false)
    , m_pushTried(false)
    , m_refusedTried(false)
    , m_refusedTold(false)
    , m_waits(0)
    , m_form()
{
    setup_form();
    hide();
    set_defaults(false);
}

WZDBUnloadQt::~WZDBUnloadQt() = default;

void WZDBUnloadQt::setup_form()
{
    if (objectName().isEmpty())
        setObjectName("WZDBUnloadQt");
    resize(400, 300);
    setWindowTitle("Form");
    m_form.verticalLayout_2 = new QVBoxLayout(this);
    m_form.verticalLayout_2->setObjectName("verticalLayout_2");
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_form.horizontalLayout = new QHBoxLayout();
    m_form.horizontalLayout->setObjectName("horizontalLayout");
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form.mainFrame = new QFrame(this);
    m_form.mainFrame->setObjectName("mainFrame");
    m_form.mainFrame->setStyleSheet("QFrame#mainFrame { background: white; border: 2px solid green; "
                                    "border-radius: 5px; }");
    m_form.mainFrame->setFrameShape(QFrame::StyledPanel);
    m_form.mainFrame->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(m_form.mainFrame);
    m_form.loadLabel = new QLabel("Unloading", m_form.mainFrame);
    m_form.loadLabel->setObjectName("loadLabel");
    frameLayout->addWidget(m_form.loadLabel);
    m_form.horizontalLayout->addWidget(m_form.mainFrame);
    m_form.horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form.verticalLayout_2->addLayout(m_form.horizontalLayout);
    m_form.verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void WZDBUnloadQt::set_defaults(bool all)
{
    if (all)
        WZWidgetQt::set_defaults(true);
}

void WZDBUnloadQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZDBUnloadQt", os, indent);
    d.write_heading("Base Class");
    WZWidgetQt::dump(os, indent + 1);
}

void WZDBUnloadQt::step1()
{
    if (!m_db.is_loaded()) {
        m_window.unlock();
        emit unload_complete();
        return;
    }
    if (!m_db.needs_save()) {
        step2();
        return;
    }
    if (m_db.get_autosave()) {
        if (saved(WZ_CATCH_VALUE(m_db.save(true, true, true))))
            step2();
        return;
    }
    WZMessageBoxQt::question(this, &WZDBUnloadQt::save_chosen, "Save",
                             m_db.get_filename() + " has changes and needs to be saved.", C_Save, C_Discard,
                             WZMessageBox::C_Cancel, this);
}

void WZDBUnloadQt::save_chosen(string option)
{
    if (option == C_Save) {
        int value;
        {
            WZSetCursorQt busy(Qt::WaitCursor);
            repaint();
            QCoreApplication::processEvents();
            value = WZ_CATCH_VALUE(m_db.save(true, true, true));
        }
        if (saved(value))
            step2();
    } else if (option == C_Discard) {
        if (wzhandle_error(WZ_CATCH_VALUE(m_db.remove_partial("")), 2) <= 1) {
            m_discarded = true;
            step2();
        }
    } else if (option == WZMessageBox::C_Cancel) {
        emit unload_cancelled();
    } else {
        step2();
    }
}

bool WZDBUnloadQt::saved(int value)
{
    // A save that went through closes, whatever it told (a copy that did
    // not take the push among others). So does a document moved away with
    // its folder: it is not saved there, as the user is told, and closes
    // all the same, its changes kept in its journal for the open at its
    // new place (WZDatabase::unload).
    if (!m_db.needs_save() || m_db.moved_away()) {
        (void)m_window.tell_failure(value);
        return true;
    }
    // Not saved (a full disk, a stick pulled out): never unloaded, which
    // would delete the journal that holds every step. At the window's end
    // the document is put away in it, and the program goes on to its end;
    // any other close stops, and the window keeps its document.
    if (m_ending && iswzwarn(value) && get_wzerror()->error_details() != nullptr)
        wzuserinfo_set("%s %s", wz_told_text(*get_wzerror()->error_details()).c_str(),
                       "Its changes are kept, and come back when it is opened again.");
    (void)m_window.tell_failure(value);
    if (!m_ending) {
        emit unload_cancelled();
        return false;
    }
    const int kept = WZ_CATCH_VALUE(m_window.keep_in_journal());
    if (iswzwarn(kept)) {
        (void)m_window.tell_failure(kept);
        emit unload_cancelled();
        return false;
    }
    emit unload_complete();
    return false;
}

void WZDBUnloadQt::step2()
{
    // A push left due (skipped while a copy was downloading, refused, or
    // left by the final autosave) is made now rather than asked about:
    // nothing is syncing. Discarded changes are not pushed anywhere, nor
    // those of a document moved away, which no save can write.
    const bool unsaved = m_discarded || m_db.moved_away();
    if (!m_pushTried && !unsaved && m_db.push_retry_due(/*includeManual=*/true, /*afterWait=*/false)) {
        m_pushTried = true;
        int pushed;
        {
            WZSetCursorQt busy(Qt::WaitCursor);
            pushed = WZ_CATCH_VALUE(m_db.save(/*push=*/true, /*includeManual=*/true, /*validate=*/false));
        }
        // A refusal the push told now is enough; one told earlier in this
        // session is told again, as the file closes with the push due (one
        // the web drive refused is tried and told below).
        if (iswzwarn(pushed)) {
            // The document is saved; a copy that cannot take it (a full
            // share folder) gets it with the next save.
            (void)m_window.tell_failure(pushed);
        } else if (m_db.needs_push() && !m_db.push_refused() && !m_db.is_syncing() && !tell_not_sent()) {
            return;
        }
    }
    // A push the web drive refused waits there for its next cycle: no
    // transfer runs, so nothing is asked. The close tries it once, waits
    // for that try, and tells when it is refused again.
    if (!m_refusedTried && !unsaved && m_db.push_refused()) {
        m_refusedTried = true;
        m_db.retry_refused_pushes();
    }
    // Only a transfer that runs is waited for or asked about.
    if (!m_db.is_syncing()) {
        if (m_refusedTried && !m_refusedTold && m_db.push_refused()) {
            m_refusedTold = true;
            if (!tell_not_sent())
                return;
        }
        step3();
        return;
    }
    if (m_wait || m_refusedTried) {
        // A transfer that never ends must not hold the close for ever:
        // after the last re-check the file is unloaded anyway.
        if (++m_waits > C_MaxWaits) {
            step3();
            return;
        }
        QTimer::singleShot(C_WaitMsec, this, &WZDBUnloadQt::step2);
        return;
    }
    WZMessageBoxQt::question(this, &WZDBUnloadQt::sync_chosen, "Sync In Progress",
                             m_db.get_filename() + " is being synced. Do you still want to quit?", WZMessageBox::C_Yes,
                             WZMessageBox::C_No, this);
}

bool WZDBUnloadQt::tell_not_sent()
{
    const int told = wzwarnuser(
        WZErrC_FileWrite, WZ_HERE,
        "Could not write the copy of %s. The changes are saved here and are sent with the next save.",
        m_db.get_filename().c_str());
    return wzhandle_error(told, 2) < 2;
}

void WZDBUnloadQt::sync_chosen(string option)
{
    if (option == WZMessageBox::C_No)
        emit unload_cancelled();
    else
        step3();
}

void WZDBUnloadQt::step3()
{
    const int value = WZ_CATCH_VALUE(m_window.do_unload());
    if (iswzwarn(value)) {
        // Saved, but its files not cleared: told; the window's end goes
        // on, any other close stops with the document kept.
        if (m_window.tell_unload_failure(value, m_ending) == WZErrC_ok)
            emit unload_complete();
        else
            emit unload_cancelled();
        return;
    }
    if (value != WZErrC_ok)
        emit unload_failed();
    emit unload_complete();
}

std::ostream& operator<<(std::ostream& os, const WZDBUnloadQt& overlay)
{
    overlay.dump(os, 0);
    return os;
}
