#pragma once

#include "LibCore/error/wzerrdetails.h"
#include "LibDatabase/db/wzlockfile.h"
#include "LibDatabase/worker/wzscriptworker.h"
#include "LibDatabase/qt/wzdbclipboardqt.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/qt/wznotifylistqt.h"

#include <QTimer>

#include <memory>

// The private state of a document window, shared by its rooms.
struct WZDBManagerQt::Private
{
    explicit Private(WZDatabase& db)
        : m_clipboard(db)
    {
    }

    WZDBClipboardQt m_clipboard;
    WZLockFile m_lockFile;
    bool m_periodicPaused = false;
    bool m_inUpdate = false;
    QTimer m_periodicTimer;
    QTimer m_pollTimer;
    QTimer m_recalcTimer;
    QTimer m_interactTimer;
    WZNotifyListQt m_notify;
    WZNotesToolbarQt* m_notesToolbar = nullptr;
    bool m_validateSpecs = true;
    bool m_specErrors = false;
    bool m_validateQueries = true;
    bool m_queryErrors = false;
    // The poll timer's present interval; longer while cycles fail.
    int m_pollInterval = WZDBManagerQt::C_PollMs;
    // Shown while the window waits for document code; the wait hook it
    // replaced is put back when the window goes.
    WZScriptStripQt* m_scriptStrip = nullptr;
    WZScriptWorker::WaitHook m_previousWaitHook;
    // The program was asked to end while the opening of the loaded
    // document ran its code: the window goes away without having shown
    // the document (WZDBManagerQt::db_loaded).
    bool m_openingEnded = false;
    // A save's failure has been told since a save last went through: a
    // failing autosave is not told again (tell_failure).
    bool m_saveFailureTold = false;
    // An autosave's failure that came while a box waited for the user:
    // told once that box is answered (tell_held_failure), never over it.
    std::unique_ptr<WZErrDetails> m_heldFailure;
    // The document was put away with its changes in its journal after its
    // save failed at the window's end (keep_in_journal): it is neither
    // saved nor unloaded again.
    bool m_keptInJournal = false;
};
