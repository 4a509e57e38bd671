// The dialog base, offscreen; timers are checked and fired, never waited on.
//   Opening: saved geometry, update_display before and in open_complete,
//            finish_opening now and finish_opening100 from a 100 ms timer.
//   Redraw:  a burst of marks keeps one 100 ms timer and gives one redraw.
//   Ending:  Escape, the close button, Ctrl+Return; dialog_done's result,
//            signal order and self-deletion through exec_dialog.
//   Form:    Escape and Ctrl+Return from a line edit or a list inside a
//            dialog with its button strip end it once.
//   Phone:   the window's close button is no rejection there.
//   Theme:   a picture that covers the window is drawn at its size, else
//            stretched; lists, strips and text edits below get a
//            translucent white, a scroll area's inside the picture.
#include "LibCore/param/wzparam.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzdialogqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzscreenqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "LibGui/qt/wzwidgetmgrqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// A dialog with a line edit and a default button, counting its redraws and
// acting like the program's dialogs: Cancel on reject_dialog.
class CountingDialog : public WZDialogQt
{
public:
    // Without withCancel a rejection is only signalled and ends nothing by itself, which lets a
    // test count signals on a dialog that stays open.
    explicit CountingDialog(bool withCancel = false)
    {
        setObjectName("CountingDialog");
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        button = new QPushButton("Ok", this);
        // The default button is the one plain Return presses from the line edit.
        button->setDefault(true);
        layout->addWidget(edit);
        layout->addWidget(button);
        if (withCancel)
            connect(this, &WZDialogQt::reject_dialog, this, [this] { dialog_done(WZErrC_okCancel, false); });
    }
    // Counts the redraws, and does nothing else that could schedule another one.
    int update_display() override
    {
        ++updates;
        return WZErrC_ok;
    }
    int updates = 0;
    QLineEdit* edit;
    QPushButton* button;
};

// A dialog as the program builds them: a line edit and a list above the
// button strip, Ok and Cancel ending it through the strip's functor form.
class FormDialog : public WZDialogQt
{
public:
    // The strip's buttons and the dialog's own accept and reject signals lead to the same two
    // methods. One key press could therefore arrive by two ways, and the tests check that the
    // dialog still ends once.
    FormDialog()
    {
        setObjectName("FormDialog");
        auto* layout = new QVBoxLayout(this);
        edit = new WZLineEditQt(this);
        tree = new WZTreeWidgetQt(this);
        tree->setColumnCount(1);
        tree->add(WZId(1, -1, -1), "First");
        // Gives the list a current row, so that keys sent to it meet an item as they would in use.
        tree->setCurrentItem(tree->topLevelItem(0));
        auto* box = new WZButtonBoxQt(this);
        box->setObjectName("buttonBox");
        box->add_okcancel(this, &FormDialog::ok_pressed, this, &FormDialog::cancel_pressed);
        // Kept so that a test can see whether Del pressed it.
        remove = box->add_delete("", "Remove the entry.", false, nullptr);
        layout->addWidget(edit);
        layout->addWidget(tree);
        layout->addWidget(box);
        connect(this, &WZDialogQt::accept_dialog, this, &FormDialog::ok_pressed);
        connect(this, &WZDialogQt::reject_dialog, this, &FormDialog::cancel_pressed);
    }
    void ok_pressed() { dialog_done(WZErrC_ok, false); }
    void cancel_pressed() { dialog_done(WZErrC_okCancel, false); }
    WZLineEditQt* edit;
    WZTreeWidgetQt* tree;
    QPushButton* remove;
};

// Replaces the screen by one of 1920 x 1080, so that saved positions and sizes don't depend on the
// machine. The setting is shared by the program, so TearDown has to clear it.
class DialogBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        WZScreenQt::set_test_geometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override { WZScreenQt::clear_test_geometry(); }
};

// Fires a running timer as if its time had come.
void fire(QTimer& timer)
{
    ASSERT_TRUE(timer.isActive());
    // Calling the signal by hand doesn't stop the timer, as a real single shot would, so it is
    // stopped first. It would otherwise stay active and could fire a second time.
    timer.stop();
    // QTimer's timeout is a private signal that other code can't emit, so it is invoked by name.
    QMetaObject::invokeMethod(&timer, "timeout");
}

} // namespace

TEST_F(DialogBase, OpeningRestoresGeometryAndRedrawsTwiceThenSignals)
{
    // The keys begin with the dialog's object name, which is how it finds its own geometry. They
    // have to be set before show_dialog() reads them.
    WZParam* p = wzparam();
    p->set_system_value("CountingDialog.x", "100");
    p->set_system_value("CountingDialog.y", "80");
    p->set_system_value("CountingDialog.width", "420");
    p->set_system_value("CountingDialog.height", "300");
    p->set_system_value("CountingDialog.max", "0");
    CountingDialog dialog;
    // The dialog lives on the stack, so it must not delete itself when it closes. The other tests
    // with a dialog on the stack that is shown do the same.
    dialog.set_delete_close(false);
    // The spies are attached before show_dialog(), because finish_opening is sent during that
    // call.
    QSignalSpy opening(&dialog, &WZDialogQt::finish_opening);
    QSignalSpy opening100(&dialog, &WZDialogQt::finish_opening100);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    EXPECT_EQ(dialog.size(), QSize(420, 300));
    EXPECT_EQ(dialog.updates, 2) << "once before open_complete and once in it";
    EXPECT_EQ(opening.count(), 1);
    // At this point only the timer has been started; the second signal follows when it fires.
    EXPECT_EQ(opening100.count(), 0);
    EXPECT_EQ(dialog.opening_timer().interval(), 100);
    fire(dialog.opening_timer());
    EXPECT_EQ(opening100.count(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.get_state(), WZAnimatedQt::E_StateOpen);
}

TEST_F(DialogBase, ABurstOfMarksGivesOneRedrawAHundredMillisecondsAfterTheLast)
{
    CountingDialog dialog;
    for (int i = 0; i < 10; ++i) {
        dialog.mark_update_display();
        // Gives a redraw that was scheduled without delay its chance to run. The count of 0 after
        // the loop then shows that none was.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.update_timer().isActive());
        EXPECT_TRUE(dialog.update_timer().isSingleShot());
        // The limit of 90 leaves 10 ms for the time that passes between the mark and this line.
        EXPECT_GE(dialog.update_timer().remainingTime(), 90) << "each mark starts the 100 ms again";
    }
    EXPECT_EQ(dialog.updates, 0);
    // Ten marks and one firing give one redraw, and the timer stays off until the next mark.
    fire(dialog.update_timer());
    EXPECT_EQ(dialog.updates, 1);
    EXPECT_FALSE(dialog.update_timer().isActive());
}

TEST_F(DialogBase, EscapeAndTheCloseButtonRejectOnceAndCancelEndsTheRun)
{
    const struct
    {
        const char* name;
        void (*close)(CountingDialog&);
    } cases[] = {
        {"Escape", [](CountingDialog& d) { QTest::keyClick(d.edit, Qt::Key_Escape); }},
        {"the window's close button", [](CountingDialog& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap, because this dialog deletes itself. The QPointer turns null when that
        // happens, while the plain pointer must not be used any more.
        auto* dialog = new CountingDialog(/*withCancel=*/true);
        QPointer<CountingDialog> alive(dialog);
        int rejects = 0;
        QObject::connect(dialog, &WZDialogQt::reject_dialog, [&] { ++rejects; });
        auto closer = c.close;
        // Runs inside exec_dialog's event loop. Naming the dialog as context drops the call if the
        // dialog is gone by then.
        QTimer::singleShot(0, dialog, [dialog, closer] { closer(*dialog); });
        EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), WZErrC_okCancel);
        EXPECT_EQ(rejects, 1);
        // deleteLater() only posts an event. No event loop is running here, so it is delivered by
        // hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "a dialog deletes itself when it closes";
    }
}

TEST_F(DialogBase, ControlReturnAcceptsWithoutPressingTheDefaultButton)
{
    CountingDialog dialog;
    dialog.set_delete_close(false);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    QSignalSpy accepted(&dialog, &WZDialogQt::accept_dialog);
    QSignalSpy pressed(dialog.button, &QPushButton::clicked);
    // The key starts at the line edit and has to find its way up to the dialog.
    dialog.edit->setFocus();
    QTest::keyClick(dialog.edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(pressed.count(), 0);
    // accept_dialog is a signal and nothing is connected to it here, so the dialog stays open and
    // the next key press can be tried on it.
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.edit, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(pressed.count(), 1) << "plain Return still reaches the default button";
}

TEST_F(DialogBase, DoneWithOkIsNoRejectionAlthoughQtRejects)
{
    CountingDialog dialog;
    dialog.set_delete_close(false);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    // Qt's own rejected signal is sent even for an Ok, because of the way the dialog closes. Code
    // that wants to know about a cancel has to listen to reject_dialog or read the result, as this
    // test shows.
    QSignalSpy qtRejected(&dialog, &QDialog::rejected);
    QSignalSpy rejects(&dialog, &WZDialogQt::reject_dialog);
    QSignalSpy finished(&dialog, &WZDialogQt::finished_closing);
    EXPECT_EQ(dialog.dialog_done(WZErrC_ok, false), WZErrC_ok);
    EXPECT_EQ(qtRejected.count(), 1);
    EXPECT_EQ(rejects.count(), 0);
    ASSERT_EQ(finished.count(), 1);
    // The argument of finished_closing is the result that was handed to dialog_done.
    EXPECT_EQ(finished.at(0).at(0).toInt(), WZErrC_ok);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogBase, CancelThroughExecDialogReturnsItAfterClosedDialog)
{
    auto* dialog = new CountingDialog;
    QPointer<CountingDialog> alive(dialog);
    std::vector<std::string> order;
    int finishedWith = 0;
    QObject::connect(dialog, &WZDialogQt::closed_dialog, [&] { order.push_back("closed_dialog"); });
    // The result is stored outside the dialog because the dialog deletes itself after closing.
    QObject::connect(dialog, &WZDialogQt::finished_closing, [&](int result) {
        order.push_back("finished_closing");
        finishedWith = result;
    });
    QTimer::singleShot(0, dialog, [dialog] { dialog->dialog_done(WZErrC_okCancel, false); });
    EXPECT_EQ(WZWidgetMgrQt::exec_dialog(*dialog), WZErrC_okCancel);
    // Checks the first and the last signal only, so the test fixes their order without fixing how
    // many come in between.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "closed_dialog");
    EXPECT_EQ(order.back(), "finished_closing");
    EXPECT_EQ(finishedWith, WZErrC_okCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(DialogBase, ADialogThatUsesTheRightSwipeKeepsIt)
{
    CountingDialog plain;
    plain.set_delete_close(false);
    CountingDialog own;
    own.set_delete_close(false);
    int ownSwipes = 0;
    // This connection is the difference between the two dialogs: having a listener on swipe_right
    // is what counts as using the swipe. It is made before the dialog is shown.
    QObject::connect(&own, &WZDialogQt::swipe_right, [&] { ++ownSwipes; });
    ASSERT_EQ(plain.show_dialog(), WZErrC_ok);
    ASSERT_EQ(own.show_dialog(), WZErrC_ok);
    // The signals are emitted directly, in place of a touch gesture.
    emit plain.swipe_right();
    emit own.swipe_right();
    EXPECT_FALSE(plain.isVisible()) << "a right swipe closes a dialog that does not use it";
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(ownSwipes, 1);
}

TEST_F(DialogBase, EscapeAndCtrlReturnFromAFieldOrAListEndTheDialogOnce)
{
    // Both keys are tried from both widgets, since a line edit and a list each handle keys of
    // their own before the dialog sees them.
    const struct
    {
        const char* name;
        bool inList;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expect;
    } cases[] = {
        {"Escape in the line edit", false, Qt::Key_Escape, Qt::NoModifier, WZErrC_okCancel},
        {"Ctrl+Return in the line edit", false, Qt::Key_Return, Qt::ControlModifier, WZErrC_ok},
        {"Escape in the list", true, Qt::Key_Escape, Qt::NoModifier, WZErrC_okCancel},
        {"Ctrl+Return in the list", true, Qt::Key_Return, Qt::ControlModifier, WZErrC_ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormDialog dialog;
        dialog.set_delete_close(false);
        QSignalSpy finished(&dialog, &WZDialogQt::finished_closing);
        ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
        QApplication::setActiveWindow(&dialog);
        // Focus and shortcuts work only in an active window, so the test waits for that and then
        // makes sure that the focus has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The cast gives both branches of the conditional the common type QWidget*.
        QWidget* target = c.inList ? static_cast<QWidget*>(dialog.tree) : dialog.edit;
        target->setFocus();
        ASSERT_TRUE(target->hasFocus());
        QTest::keyClick(target, c.key, c.modifiers);
        // A button reached through its shortcut clicks itself a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 2000));
        // Lets events still waiting run after the first ending, so that a second ending would be
        // counted by the next check.
        QCoreApplication::processEvents();
        ASSERT_EQ(finished.count(), 1) << "ended once";
        EXPECT_EQ(finished.at(0).at(0).toInt(), c.expect);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogBase, DelIsAKeyForTheFieldButTheStripsShortcutElsewhere)
{
    FormDialog dialog;
    dialog.set_delete_close(false);
    ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edit->setText("ab");
    dialog.edit->setFocus();
    // With the cursor at the start Del removes the "a" and leaves "b". At the end of the text it
    // would remove nothing, and the check couldn't tell whether the field got the key.
    dialog.edit->setCursorPosition(0);
    QTest::keyClick(dialog.edit, Qt::Key_Delete);
    EXPECT_EQ(dialog.edit->text(), "b");
    EXPECT_FALSE(dialog.remove->isDown()) << "the Delete button's shortcut stays quiet";
    dialog.tree->setFocus();
    QTest::keyClick(dialog.tree, Qt::Key_Delete);
    // A shortcut holds the button down for a moment before the click, so isDown() is read straight
    // after the key, with no event processing in between.
    EXPECT_TRUE(dialog.remove->isDown()) << "from the list Del presses the Delete button";
    // The key sent to the list must not have reached the line edit as well.
    EXPECT_EQ(dialog.edit->text(), "b");
}

TEST_F(DialogBase, OnAPhoneTheCloseButtonIsNoRejection)
{
    const struct
    {
        const char* name;
        WZWindow::E_Platform platform;
        int expectRejects;
    } cases[] = {
        {"desktop", WZWindow::E_Linux, 1},
        {"phone", WZWindow::E_Android, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so the platform stays in force until the dialog has been
        // destroyed.
        const guitest::ScopedPlatform platform(c.platform);
        CountingDialog dialog;
        dialog.set_delete_close(false);
        ASSERT_EQ(dialog.show_dialog(), WZErrC_ok);
        QSignalSpy rejects(&dialog, &WZDialogQt::reject_dialog);
        dialog.close();
        EXPECT_EQ(rejects.count(), c.expectRejects);
    }
}

TEST_F(DialogBase, AThemePictureFillsTheDialogAndItsListsGetAWhiteVeil)
{
    // The folder and the picture in it are removed when this object goes out of scope, so it has
    // to outlive the dialogs that use the path.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string picture = folder.filePath("theme.png").toStdString();
    // Only the size of 2000 x 1500 matters; the pixels are left unset.
    ASSERT_TRUE(QImage(2000, 1500, QImage::Format_RGB32).save(QString::fromStdString(picture)));
    // 1024 x 768 fits inside the picture on both sides, so it is drawn unscaled. 2560 is wider
    // than its 2000 pixels, so it would leave a gap and is stretched instead.
    const struct
    {
        const char* name;
        QSize window;
        std::string rule;
    } cases[] = {
        {"a picture larger than the window keeps its size", QSize(1024, 768),
         "background-image: url(\"" + picture + "\");"},
        {"a smaller one is stretched", QSize(2560, 1440),
         "border-image: url(\"" + picture + "\") 0 0 0 0 stretch stretch;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZDialogQt dialog;
        dialog.setObjectName("Themed");
        // The window gets its size before the theme is set, because the choice between the two
        // rules depends on it.
        dialog.resize(c.window);
        auto* tree = new QTreeWidget(&dialog);
        // The style rules address widgets as #name, so each widget that is to get one needs an
        // object name.
        tree->setObjectName("list");
        auto* strip = new WZButtonBoxQt(&dialog);
        strip->setObjectName("buttonBox");
        auto* frame = new QWidget(&dialog);
        // Placed inside another widget, so a search among the dialog's direct children would miss
        // it.
        auto* text = new QTextEdit(frame);
        text->setObjectName("notes");
        auto* area = new QScrollArea(&dialog);
        // Created without a parent, since setWidget() hands it to the scroll area.
        auto* inside = new QWidget;
        inside->setObjectName("inside");
        area->setWidget(inside);
        auto* label = new QLabel("plain", &dialog);
        // Remembered from before the theme, so the check holds whatever sheet a label starts with.
        const QString labelSheet = label->styleSheet();

        dialog.set_window_theme(picture);
        // The rule names the dialog by its object name. Without that selector Qt would apply the
        // picture to the widgets inside it as well.
        EXPECT_EQ(dialog.styleSheet().toStdString(), "#Themed\n{\n" + c.rule + "\n}\n");
        for (QWidget* veiled : std::vector<QWidget*>{tree, strip, text}) {
            EXPECT_EQ(veiled->styleSheet().toStdString(),
                      "#" + veiled->objectName().toStdString() + "\n{\nbackground-color: rgba(255,255,255,150);\n}\n")
                << "also below another widget";
        }
        // The content of a scroll area would cover the dialog's picture, so it gets the picture
        // itself, by the same rule the dialog got.
        EXPECT_EQ(inside->styleSheet().toStdString(), "#inside\n{\n" + c.rule + "\n}\n");
        EXPECT_EQ(label->styleSheet(), labelSheet);
    }
}
