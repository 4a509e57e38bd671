#pragma once

#include "LibCore/application/wzapplication.h"
#include "LibCore/ptrarray/wzptrarray.h"

#include <QObject>
#include <QUrl>

class WZDatabase;
class WZMainWindowQt;
class WZQtApp;

// The graphical application object: runs the start-up sequence 100 ms into
// the event loop, keeps the list of open document windows, hands URL calls
// to the first of them (holding the latest back until a document is
// loaded) and mirrors every status change into the windows.
class WZApplicationQt : public QObject, public WZApplication
{
    Q_OBJECT

public:
    WZApplicationQt(int argc, char** argv, WZQtApp& app, const std::string& application, const std::string& title,
                    const std::string& extension, const std::string& release, const std::string& tag,
                    const std::string& date, const std::string& description, const std::string& company,
                    const std::string& domain, const std::string& copyright, const std::string& authors,
                    const std::string& logo, const std::string& email, const std::string& web,
                    const std::string& website);
    ~WZApplicationQt() override;
    void set_defaults(bool all);
    void dump(std::ostream& os, int indent) const override;

    int setup_error() override;
    // Arms the start-up step and runs the event loop. A warning or worse
    // ending the loop is returned as the pending error's value (or the
    // loop's exit code when nothing is pending).
    int start() override;
    // What a file-open request does.
    virtual int load_file(const std::string& file) = 0;
    void push_status(const std::string& text, double percentage, bool foreground, int delay) override;
    void pop_status(const std::string& text, bool foreground) override;

    // Dispatches the URL held back, if any; the document window calls it
    // each time a document finishes loading.
    int handle_pending_url();
    int setup_url_handler(const std::string& scheme);
    int check_file_url(std::string& text);
    const std::string& get_pending_url() const { return m_pendingUrl; }

    QWidget* primary_window() const;
    int get_nwindows() const { return m_windows.size(); }
    WZMainWindowQt* get_window_no(int index) const;
    WZMainWindowQt* get_window_id(int id) const;
    // The first window whose document database is db, or null. The
    // database is only named here (this library sits below it): each window
    // hands out the address of its own (WZMainWindowQt::get_document_db).
    WZMainWindowQt* get_window_db(const WZDatabase& db) const;
    int add_window(WZMainWindowQt* window);
    int remove_window(WZMainWindowQt* window);
    int display_badge_count() { return WZErrC_ok; }
    WZQtApp& get_qtapp() const { return *m_qtApp; }

public slots:
    void app_started();
    void url_scheme(const QUrl& url);

private:
    WZQtApp* m_qtApp;
    WZPtrArray<WZMainWindowQt> m_windows;
    std::string m_pendingUrl;
};

// The registered application when it is the graphical one; otherwise
// raises "Missing WZApplicationQt" (thrown).
WZApplicationQt* wzapplicationqt();
// True when the registered application is the graphical one.
bool has_wzapplicationqt();
