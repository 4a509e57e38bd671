// The about box, offscreen: the application's identity, the Close button
// with the keys as it opens, the links showing the addresses their buttons
// open, and a logo kept within 10 to 256 pixels however the box is sized.
#include "LibGui/qt/wzaboutboxqt.h"
#include "LibCore/application/wzapplication.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlabelqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/urlrecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Qt needs a QApplication before the first widget exists, so each test asks for the test
// application before it builds a box.
class AboutBox : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

} // namespace

TEST_F(AboutBox, ShowsTheIdentityAndClosesOnEscape)
{
    // These live outside the lambda because they are filled while the box is open and compared
    // after start() has returned, when the box's own labels can no longer be relied on.
    QString title, release, description, build, date, copyright, closeTip, buildLabel, dateLabel;
    // start() blocks in the box's modal loop. A zero timer queued beforehand fires inside that
    // loop, which is the test's chance to read the box and then close it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<WZAboutBoxQt*>(QApplication::activeModalWidget());
        // An ASSERT in a lambda leaves only the lambda, not the test; the checks after start()
        // still run.
        ASSERT_NE(box, nullptr);
        const WZAboutBoxQt::Form& f = box->form();
        title = box->windowTitle();
        release = f.applicationLabel->text();
        description = f.descriptionLabel->text();
        build = f.buildField->text();
        date = f.dateField->text();
        copyright = f.copyrightField->text();
        buildLabel = f.buildLabel->text();
        dateLabel = f.dateLabel->text();
        QPushButton* close = f.buttonBox->find_button("Close");
        ASSERT_NE(close, nullptr);
        closeTip = close->toolTip();
        // Keyboard focus belongs to the active window, and offscreen there is no user to activate
        // the box, so the test does it before sending a key.
        QApplication::setActiveWindow(box);
        // The key goes to the box itself, not to Close, so this checks that Escape works for the
        // dialog as a whole. It also ends the modal loop and lets start() return.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(WZAboutBoxQt::start(nullptr), WZErrC_ok);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(title, "GuiTest");
    EXPECT_EQ(release, "GuiTest-1.0");
    EXPECT_EQ(description, "Windows under test");
    EXPECT_EQ(build, "GT-7");
    EXPECT_EQ(date, "12-Dec-2026");
    EXPECT_EQ(copyright, "(c) 2026 Wazelo");
    EXPECT_EQ(buildLabel, "Build");
    EXPECT_EQ(dateLabel, "Date");
    // The tip has two lines: what the button does, then its key in brackets.
    EXPECT_EQ(closeTip, "Close the about box.\n(Esc)");
}

// The box opens with the keys on Close, framed: Return and keypad Enter
// close it, and no mail is written.
TEST_F(AboutBox, ReturnOrEnterClosesItWithoutWritingAMail)
{
    // Qt reports the two keys differently: the main key as Key_Return, the keypad's as Key_Enter
    // with the keypad modifier. Handling one does not imply handling the other.
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        // A new recorder for each key starts empty, and it must exist before the box opens so that
        // an address opened by the key press is caught.
        wztest::UrlRecorder opened;
        QString framed;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<WZAboutBoxQt*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QApplication::setActiveWindow(box);
            // The cast gives null when the focus is on something other than a push button.
            // "framed" then stays empty and the comparison with "Close" after start() fails.
            auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (focus != nullptr && focus->isDefault())
                framed = focus->text();
            // The key goes where a user's key would go, to the focused widget, with the box as the
            // fallback when nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box, key.key,
                            key.modifiers);
            // A box that ignored the key would keep start() from returning and hang the test.
            // ADD_FAILURE records the failure without leaving the lambda, so the box is still
            // closed.
            if (box->isVisible()) {
                ADD_FAILURE() << "the key left the box open";
                box->close();
            }
        });
        EXPECT_EQ(WZAboutBoxQt::start(nullptr), WZErrC_ok);
        EXPECT_EQ(framed, "Close") << "the keys start on Close, framed";
        EXPECT_EQ(opened.opened, std::vector<std::string>()) << "no mail written";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Each link shows the address its button (and a click on the link) opens:
// the application's contact address and web address.
TEST_F(AboutBox, EachLinkShowsTheAddressItsButtonOpens)
{
    const WZApplication& app = *wzapplication();
    WZAboutBoxQt box(nullptr);
    // This box is not run through start(), so its labels are filled here before they are read.
    box.update_display();
    const WZAboutBoxQt::Form& f = box.form();
    // One row for each link. "address" is the text the label must show, "opens" the full address
    // handed on; they differ for e-mail, which gains the mailto: scheme and a subject, and are
    // equal for the web.
    const struct
    {
        const char* name;
        QPushButton* button;
        QLabel* label;
        void (WZAboutBoxQt::*link)(const QString&);
        std::string address;
        std::string opens;
    } rows[] = {
        {"e-mail", f.emailButton, f.emailLabel, &WZAboutBoxQt::on_emailLabel_linkActivated, app.get_email(),
         "mailto:" + app.get_email() + "?subject=Query"},
        {"web", f.webButton, f.webLabel, &WZAboutBoxQt::on_webLabel_linkActivated, app.get_web(), app.get_web()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With an empty address the comparison below would also pass for an empty label and prove
        // nothing.
        ASSERT_FALSE(row.address.empty());
        // The label holds rich text with a link in it, so the markup is stripped before the
        // visible text is compared.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(row.label->text()).toPlainText().toStdString(), row.address);
        wztest::UrlRecorder opened;
        // The button is clicked first, then the link's slot is called directly with a foreign
        // address. The slot must ignore its argument and open the application's own address.
        QTest::mouseClick(row.button, Qt::LeftButton);
        (box.*row.link)("mailto:someone.else@example.com");
        // Two equal entries are expected, one from the button and one from the link.
        EXPECT_EQ(opened.opened, (std::vector<std::string>{row.opens, row.opens}));
    }
}

TEST_F(AboutBox, TheLogoStaysWithinTenAndTwoHundredFiftySixPixels)
{
    const struct
    {
        const char* name;
        QSize room; // forced on the logo's label; empty: the box's own layout
        int side;   // 0: as wide as the room's smaller side
    } rows[] = {
        {"a 4-pixel room still shows a 10-pixel logo", QSize(4, 4), 10},
        {"a 600-pixel room shows 256 pixels", QSize(600, 700), 256},
        {"an ordinary box shows what fits", QSize(), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WZAboutBoxQt box(nullptr);
        box.update_display();
        QLabel* icon = box.form().appIcon;
        // A default QSize is -1 by -1 and so not valid; that row leaves the label to the layout.
        if (row.room.isValid())
            icon->setFixedSize(row.room);
        // The logo is sized to its label, so the box is shown, resized and given its pending
        // events before the pixmap is read. Read earlier, the pixmap could still be from before
        // the layout.
        box.show();
        box.resize(box.sizeHint());
        QCoreApplication::processEvents();
        const QPixmap logo = icon->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(logo.isNull());
        EXPECT_EQ(logo.width(), logo.height());
        // A 4 by 4 room expects 10, more than the label can show; 600 by 700 has a smaller side of
        // 600 and expects the cap of 256. The last row computes its side from the label as laid
        // out, and the two range checks below still bind it.
        const int expected = row.side != 0 ? row.side : std::min(icon->width(), icon->height());
        EXPECT_EQ(logo.width(), expected);
        EXPECT_GE(logo.width(), 10);
        EXPECT_LE(logo.width(), 256);
        box.close();
    }
}
