#pragma once

#include <QWidget>

#include <iosfwd>
#include <string>

class QVBoxLayout;
class WZButtonBoxQt;
class WZTextBrowserQt;

// A guide: a page of the user manual shown in a tinted panel of a window's
// own form while the window has nothing else to show there. A closable
// guide offers "Ok, Got It", counts its showings and, once closed or shown
// five times, stays hidden for good. What a page's guide remembers is the
// system value "Guide." + page: empty, "1" to "4", or "Close".
class WZGuideFormQt : public QWidget
{
    Q_OBJECT

public:
    static const std::string C_ParamHeader; // "Guide."
    static const std::string C_ParamClose;  // "Close"

    explicit WZGuideFormQt(QWidget* parent = nullptr);
    ~WZGuideFormQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // Shows the page's guide (or hides a closable one closed for good) and
    // loads the page from the documentation folder; always WZErrC_ok. A
    // guide that is not closable is always shown, without buttons.
    int initialise(const std::string& page, bool closable);
    // True when the page's guide is closed for good; the answer is held
    // until the page changes.
    bool is_shown(const std::string& page);
    // Counts one showing of a closable guide: the fifth stores "Close".
    void increment_count(bool counting);
    static std::string param_name(const std::string& page);
    // An extra closing button at the end, also wired to receiver's slot
    // (Qt's SLOT text form) when both are given.
    void add_button(const std::string& text, const std::string& slot, QWidget* receiver);

    const std::string& get_page() const { return m_page; }
    const std::string& get_url() const { return m_url; }
    WZTextBrowserQt* guide_text() const { return m_guideText; }
    WZButtonBoxQt* button_box() const { return m_buttonBox; }

signals:
    void guide_closed();

public slots:
    // Closes the guide for good.
    void do_close();

private:
    void setup_form();

    std::string m_page;
    std::string m_url;
    int m_isShown;
    QVBoxLayout* m_verticalLayout;
    WZTextBrowserQt* m_guideText;
    WZButtonBoxQt* m_buttonBox;
};

std::ostream& operator<<(std::ostream& os, const WZGuideFormQt& guide);
