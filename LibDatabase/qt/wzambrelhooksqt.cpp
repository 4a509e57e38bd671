// The document window's side of the first-run wizard (LibGui/qt/
// wzambrelloadqt.h), installed when the program starts: the wizard lives in
// the window library below this one and reaches the document window's
// import, cloud open and paste buffer through these.
#include "LibCore/error/wzerrcodes.h"
#include "LibCore/error/wzerrfunc.h"
#include "LibCore/error/wzpasson.h"
#include "LibDatabase/qt/wzdbmanagerqt.h"
#include "LibGui/qt/wzambrelloadqt.h"

namespace {

// The wizard is only ever opened for a document window; anything else is a
// caller's mistake, reported rather than followed.
WZDBManagerQt* document_window(WZMainWindowQt& window)
{
    return dynamic_cast<WZDBManagerQt*>(&window);
}

int not_a_document_window()
{
    return wzwarning(WZErrC_DynamicCast, WZ_HERE, "The set-up wizard was opened for a window without a document.");
}

int user_import(WZMainWindowQt& window, const std::string& title, const std::string& filter, bool ask, bool replace)
{
    WZDBManagerQt* docWindow = document_window(window);
    if (docWindow == nullptr)
        return not_a_document_window();
    return WZ_PASS_ON(docWindow->user_import(title, filter, ask, replace));
}

int open_cloud_file(WZMainWindowQt& window, const std::string& path)
{
    WZDBManagerQt* docWindow = document_window(window);
    if (docWindow == nullptr)
        return not_a_document_window();
    return WZ_PASS_ON(docWindow->open_cloud_file(path));
}

bool paste_buffer_available(WZMainWindowQt& window, const std::string& buffer)
{
    const WZDBManagerQt* docWindow = document_window(window);
    return docWindow != nullptr && docWindow->paste_buffer_available(buffer);
}

int import_paste_buffer(WZMainWindowQt& window, const std::string& buffer, bool replace)
{
    WZDBManagerQt* docWindow = document_window(window);
    if (docWindow == nullptr)
        return not_a_document_window();
    return WZ_PASS_ON(docWindow->import_paste_buffer(buffer, replace));
}

const bool s_installed = (WZAmbrelLoadQt::set_window_ops(
                              {&user_import, &open_cloud_file, &paste_buffer_available, &import_paste_buffer}),
                          true);

} // namespace
