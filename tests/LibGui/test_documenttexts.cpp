// Texts of documents (names, notes, messages, error details) in the
// framework's windows, offscreen: a text holding markup that names a local
// file shows as written, character for character, and the file is never
// opened; the details dialog opens web pages only.
#include "LibCore/error/wzerrdetails.h"
#include "LibGui/base/wzmessagebox.h"
#include "LibGui/base/wznotifyitem.h"
#include "LibGui/qt/wzdetailsqt.h"
#include "LibGui/qt/wzerrorqt.h"
#include "LibGui/qt/wzformitemqt.h"
#include "LibGui/qt/wzmessageboxmqt.h"
#include "LibGui/qt/wzmessageboxqt.h"
#include "LibGui/qt/wznotifydialogqt.h"
#include "LibGui/qt/wztextbrowserqt.h"
#include "LibGui/qt/wzwrappedtextqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/urlrecorder.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Tells whether anything opened or read a file since the watch began.
class ReadWatch
{
public:
    explicit ReadWatch(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS), 0) << path;
    }
    ~ReadWatch() { ::close(m_fd); }
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;
    bool touched() const
    {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// What a label shows: its text when it shows it as plain text, else a
// mark that never equals a text.
std::string shown(const QLabel& label)
{
    return label.textFormat() == Qt::PlainText ? label.text().toStdString() : "(shown as markup)";
}

std::string shown(const QTextBrowser& browser)
{
    return browser.toPlainText().toStdString();
}

// Lays the window out and paints it, as the screen would.
void paint(QWidget& window)
{
    window.show();
    QCoreApplication::processEvents();
    window.grab();
}

class DocumentTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        wztest::write_file(m_picture, "\x89PNG not really");
    }
    // A name as a hostile document gives it: a picture of a local file,
    // then a link to it.
    const std::string m_picture = wztest::temp_dir() + "/picture.png";
    const std::string m_name = "<img src=\"" + m_picture + "\"><a href=\"file://" + m_picture + "\">here</a>";
};

} // namespace

TEST_F(DocumentTexts, EveryWindowShowsThemAsWrittenAndReadsNoFile)
{
    const std::string question = "Are you sure you want to delete " + m_name + "?";
    const struct
    {
        const char* window;
        // Shows the window with the name in it and says what it shows.
        std::function<std::string(const std::string& name)> show;
        std::string expected;
    } rows[] = {
        {"question box, run as callers run it",
         [](const std::string& name) {
             std::string message, details;
             QTimer::singleShot(0, [&] {
                 auto* box = qobject_cast<WZMessageBoxQt*>(QApplication::activeModalWidget());
                 ASSERT_NE(box, nullptr);
                 paint(*box);
                 QTest::mouseClick(box->form().button[2], Qt::LeftButton);
                 paint(*box);
                 message = shown(*box->form().messageField);
                 details = shown(*box->form().detailsField);
                 QTest::mouseClick(box->form().button[1], Qt::LeftButton);
             });
             WZMessageBoxQt::start("Delete Exercise", "Are you sure you want to delete " + name + "?", name,
                                   WZMessageBox::C_Yes, WZMessageBox::C_No, WZMessageBox::C_Details, "", QIcon(),
                                   nullptr);
             return message + "|" + details;
         },
         question + "|" + m_name},
        {"touch box",
         [](const std::string& name) {
             QWidget window;
             window.resize(400, 400);
             auto* box = new WZMessageBoxMQt(WZIdList(), "", "Undo Run Script " + name + "?", name, WZMessageBox::C_Yes,
                                             WZMessageBox::C_Details, "", "", QIcon(), &window);
             paint(window);
             QTest::mouseClick(box->form().button[1], Qt::LeftButton);
             paint(window);
             return shown(*box->form().messageField) + "|" + shown(*box->form().detailsField);
         },
         "Undo Run Script " + m_name + "?|" + m_name},
        {"details dialog",
         [](const std::string& name) {
             WZDetailsQt dialog("Error Log", name, false, false, nullptr);
             paint(dialog);
             return shown(*dialog.textField);
         },
         m_name},
        {"error dialog",
         [](const std::string& name) {
             WZErrDetails record;
             record.set_code(WZErrC_Error);
             record.set_severity(WZErrSeverityWarning);
             record.set_details("Script " + name + " failed", WZErrAspectUser);
             record.set_details(name, WZErrAspectSystem);
             WZErrorQt dialog(record, WZErrSeverityFatal, nullptr);
             dialog.update_display();
             paint(dialog);
             QTest::mouseClick(dialog.form().detailsButton, Qt::LeftButton);
             paint(dialog);
             return shown(*dialog.form().errorField) + "|" + shown(*dialog.form().detailsField);
         },
         "Script " + m_name + " failed|\n\nDetails: " + m_name + "\n\nLocation: "},
        {"alert window",
         [](const std::string& name) {
             WZNotifyDialogQt dialog(nullptr);
             dialog.add(WZNotifyItem(name, WZId(1, 2, 3), 1000, 1.0, WZDate(WZDate::E_Blank)));
             paint(dialog);
             return shown(*dialog.form().notificationMessage);
         },
         m_name},
        {"form item, its label and read-only value",
         [](const std::string& name) {
             QWidget form;
             auto* grid = new QGridLayout(&form);
             WZFormItemQt item(name, name, /*isLabel=*/true);
             item.update(&form, &form, grid, 0, 2);
             paint(form);
             return shown(*static_cast<QLabel*>(item.get_label_widget())) + "|"
                    + shown(*static_cast<QLabel*>(item.get_readonly_widget()));
         },
         m_name + "|" + m_name},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        const ReadWatch watch(m_picture);
        EXPECT_EQ(row.show(m_name), row.expected);
        EXPECT_FALSE(watch.touched()) << "the window read " << m_picture;
    }
}

// The browser's own rule would hand a local file or a mail with an
// attachment to the desktop.
TEST_F(DocumentTexts, TheDetailsDialogOpensWebPagesOnly)
{
    const wztest::UrlRecorder recorder({"http", "https", "file", "mailto", "ftp"});
    WZDetailsQt dialog("Cloud Merge Information", "see the links", false, false, nullptr);
    EXPECT_FALSE(dialog.textField->openLinks());
    EXPECT_FALSE(dialog.textField->openExternalLinks());
    for (const char* link : {"http://example.com/a", "https://example.com/b", "file:///etc/hostname",
                             "mailto:x@example.com?attach=/home/x/.cfg", "ftp://example.com/c", "help.html"})
        emit dialog.textField->anchorClicked(QUrl(link));
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"http://example.com/a", "https://example.com/b"}));
    EXPECT_EQ(dialog.textField->toPlainText(), "see the links");
}
