#pragma once

#include "LibCore/ptrarray/wzptrarray.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/qt/wzdialogqt.h"

#include <QPoint>

#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The always-on-top alert window: presents the notifications whose scheme
// is at the alert level while the program is in the background. It keeps
// a queue (copies, highest priority first, equal priorities in order of
// arrival), shows the first one's message with the program's logo and
// offers Close (this one), Close All, Options and Go. It never takes the
// focus, and whenever its queue changes while a window of the program is
// active the queue is dropped and the window hidden: the user is already
// looking at the program.
class WZNotifyDialogQt : public WZDialogQt
{
    Q_OBJECT

public:
    explicit WZNotifyDialogQt(QWidget* parent);
    ~WZNotifyDialogQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // Raised by Go and lowered when the last alert is closed.
    void set_mainwindow(QWidget* window) { m_mainwindow = window; }
    int add(const WZNotifyItem& item);
    // Withdraws the first queued item equal to this one, if any.
    int remove(const WZNotifyItem& item);
    // Shows the window with the first alert, or drops the queue and hides
    // it when the queue is empty or the program is active. Always succeeds.
    int update_state();
    int get_nqueued() const { return m_notification.size(); }
    // Shows a minimised window normally, raised and activated; any other
    // window is left as it is.
    static void restore_window(QWidget* window);

    struct Form
    {
        QVBoxLayout* verticalLayout = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        QLabel* notificationMessage = nullptr;
        QLabel* logoLabel = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        QPushButton* closeButton = nullptr;
        QPushButton* closeAllButton = nullptr;
        QPushButton* optionsButton = nullptr;
        QPushButton* goButton = nullptr;
    };
    const Form& form() const { return m_ui; }

signals:
    void selected(WZId id);
    void context_menu(WZId id, QPoint point);

public slots:
    void on_closeButton_pressed();
    void close_single();
    void on_closeAllButton_pressed();
    void on_goButton_pressed();
    void on_optionsButton_pressed();

protected:
    // Closing the window closes only the current alert.
    void closeEvent(QCloseEvent* event) override;
    // Puts the program's logo in the window.
    void showEvent(QShowEvent* event) override;

private:
    void setup_form();
    void drop_queue_and_hide();

    Form m_ui;
    WZPtrArray<WZNotifyItem> m_notification;
    QWidget* m_mainwindow;
    std::string m_logoShown; // the logo path logoLabel shows
};

std::ostream& operator<<(std::ostream& os, const WZNotifyDialogQt& dialog);
