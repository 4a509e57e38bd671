#pragma once

#include "LibGui/qt/wzdialogqt.h"

#include <iosfwd>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;
class QWidget;
class WZButtonBoxQt;
class WZButtonQt;
class WZLineEditQt;
class WZTextBrowserQt;

// The manual viewer: a non-modal window with a page browser, Back, Forward
// and Home, a title line naming the page, and a search bar whose Find Next
// searches the page shown and then, one after the other, the home page and
// the pages it links to. WZHelp::start opens one; several may be open.
class WZHelpViewerQt : public WZDialogQt
{
    Q_OBJECT

public:
    explicit WZHelpViewerQt(QWidget* parent);
    ~WZHelpViewerQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;

    // Shows page_path (a file path) with home_path as the home page and
    // returns at once; always WZErrC_ok. A missing file shows nothing.
    int start(const std::string& page_path, const std::string& home_path);
    // Fills the search list: the home page, then every link target written
    // in it, in order, duplicates and anchors included.
    void get_index_links();

    struct Form
    {
        QVBoxLayout* verticalLayout_2;
        QWidget* centralwidget;
        QVBoxLayout* verticalLayout;
        WZButtonBoxQt* mButtonBox;
        QLabel* titleLabel;
        WZTextBrowserQt* textBrowser;
        WZButtonBoxQt* searchBox;
    };
    const Form& form() const { return m_form; }
    WZButtonQt* back_button() const { return m_backButton; }
    WZButtonQt* forward_button() const { return m_forwardButton; }
    WZButtonQt* home_button() const { return m_homeButton; }
    WZButtonQt* find_button() const { return m_findButton; }
    WZButtonQt* next_button() const { return m_nextButton; }
    WZLineEditQt* search_field() const { return m_searchField; }
    const std::vector<std::string>& help_files() const { return m_helpFiles; }
    int search_index() const { return m_searchIndex; }

public slots:
    void back_pressed();
    void forward_pressed();
    void home_pressed();
    void close_pressed();
    void search_pressed();
    void next_pressed();
    void search_enter_pressed();
    void search_closed();
    void on_textBrowser_historyChanged();
    void search_focused();

private:
    void setup_form();
    // Finds the text from the browser's cursor; a hit is selected. The
    // selection a search makes leaves the keyboard with the search field.
    bool find_text(const QString& text);

    std::string m_url;
    std::string m_home;
    std::string m_homeFile;
    WZButtonQt* m_forwardButton;
    WZButtonQt* m_backButton;
    WZButtonQt* m_homeButton;
    WZLineEditQt* m_searchField;
    WZButtonQt* m_findButton;
    WZButtonQt* m_nextButton;
    Form m_form;
    std::vector<std::string> m_helpFiles;
    int m_searchIndex;
};

std::ostream& operator<<(std::ostream& os, const WZHelpViewerQt& viewer);
