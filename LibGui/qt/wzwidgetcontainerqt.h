#pragma once

#include "LibGui/qt/wzdialogqt.h"

class QVBoxLayout;
class WZButtonBoxQt;
class WZWidgetQt;

// A dialog that hosts one panel between two button strips, so that a panel
// can be shown on its own, modally or as a column of the panel manager.
// OK ends it with WZErrC_ok once the panel has validated and read its
// display; Cancel ends it with WZErrC_okCancel after the panel's
// cancel_display; the panel's widget_closed(result) ends it with result.
class WZWidgetContainerQt : public WZDialogQt
{
    Q_OBJECT

public:
    explicit WZWidgetContainerQt(QWidget* parent = nullptr);
    ~WZWidgetContainerQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Hosts the panel under the title; a Help button when the panel has a
    // manual page; with hideButtons neither strip shows.
    int set_widget(const std::string& title, WZWidgetQt* panel, bool hideButtons);
    // A container over the panel's parent widget, embedded in its window's
    // columns or run modally. The result of the run is not passed on.
    static int start(const std::string& title, WZWidgetQt* panel, bool embed, bool fullscreen, bool hideButtons);

    int update_display() override;
    // The hosted panel's own check: OK must not end the dialog on a panel
    // that refuses its input.
    bool validate_display() override;
    int read_display(bool final) override;
    int cancel_display() override;
    bool enable_menus() const override;

    WZButtonBoxQt* upper_box() const { return m_upperBox; }
    WZButtonBoxQt* lower_box() const { return m_lowerBox; }
    WZWidgetQt* get_panel() const { return m_panel; }

public slots:
    void ok_pressed();
    void cancel_pressed();
    void container_closed(int result);

private:
    QVBoxLayout* m_layout;
    WZButtonBoxQt* m_upperBox;
    QWidget* m_container;
    WZButtonBoxQt* m_lowerBox;
    WZWidgetQt* m_panel;
};

std::ostream& operator<<(std::ostream& os, const WZWidgetContainerQt& container);
