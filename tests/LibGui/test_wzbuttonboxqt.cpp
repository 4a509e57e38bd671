// The button strip, offscreen with real buttons.
//   Standard: Ok/Cancel in the platform's order, Close, Help, Edit, Delete,
//             Add with their texts, icons, shortcuts and tooltips; the phone
//             and tablet look.
//   Placing:  start buttons stack leftwards, a stretch only where asked and
//             missing, object names count the row's items; Tab walks the
//             row left to right whatever order it was built in.
//   Links:    the linked strip hides on the desktop and takes the row on a
//             phone or tablet; line edits and widths follow the link.
//   Refresh:  visible width, hiding an empty strip and showing a full one,
//             folding an embedded strip in and out, clear giving it back.
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzwindowqt.h"
#include "tests/LibGui/guitestapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts the presses that reach it, through string slots and functors.
class Receiver : public QWidget
{
    Q_OBJECT

public:
    // A test reads these counts after its clicks. Where one receiver serves several cases, the
    // test must set the count back to zero before each case.
    int m_ok = 0;
    int m_cancel = 0;
    int m_changed = 0;
    int m_returned = 0;

public slots:
    // The string form names this slot as "1ok_pressed()"; the leading 1 is the mark Qt's SLOT
    // macro puts before a slot's signature. Rename the slot and the strings must change too, since
    // Qt looks them up at run time and the compiler can't notice a mismatch.
    void ok_pressed() { ++m_ok; }
    void cancel_pressed() { ++m_cancel; }
    // The parameter type is part of the signature that the line edit test spells out as
    // "1text_changed(const QString&)".
    void text_changed(const QString&) { ++m_changed; }
    void return_pressed() { ++m_returned; }
};

// A window whose refresh the strip can ask for.
class RefreshWindow : public QWidget, public WZWindowQt
{
public:
    // Counting instead of drawing lets a test tell a refresh of the strip alone from one that also
    // reached its window.
    int do_window_update() override
    {
        ++m_updates;
        return WZErrC_ok;
    }
    int m_updates = 0;
};

// The row the strip shows, left to right: "~" for a stretch, a button's
// text, or its object name when it shows only an icon.
std::vector<std::string> row(const WZButtonBoxQt& box)
{
    // The strip's own layout holds the row widget as item 0, and that widget's layout holds the
    // buttons. Reading through the layout gives the row on display, which after a link may be one
    // another strip built. Nothing here checks for null, so call it on a strip that is showing a
    // row.
    std::vector<std::string> items;
    QLayout* shown = box.layout()->itemAt(0)->widget()->layout();
    for (int i = 0; i < shown->count(); ++i) {
        QWidget* widget = shown->itemAt(i)->widget();
        // A stretch is a spacer item, for which widget() gives null.
        if (widget == nullptr)
            items.push_back("~");
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            items.push_back(button->text().isEmpty() ? button->objectName().toStdString()
                                                     : button->text().toStdString());
        else
            items.push_back(widget->metaObject()->className());
    }
    return items;
}

using Row = std::vector<std::string>;

// Qt needs its application object before the first widget is made, so a test that builds widgets
// belongs in this fixture or must call guitest::app() itself.
class ButtonStrip : public ::testing::Test
{
protected:
    void SetUp() override { guitest::app(); }
};

} // namespace

// Each case builds the pair under one platform, then checks the row, the look of Ok and which slot
// each button reaches. The returned pair is Ok first and Cancel second even where the row shows
// them the other way round.
TEST_F(ButtonStrip, OkAndCancelFollowThePlatformWithTheirTextsAndTooltips)
{
    const std::string okTip = "Save your changes and close this screen.";
    const std::string cancelTip = "Throw away the changes and close this screen.";
    const struct
    {
        const char* name;
        WZWindow::E_Platform platform;
        // Chooses between the overload taking member functions and the one taking slot strings. On
        // the desktop the functor form also adds the shortcut line to the tooltips.
        bool functors;
        Row row;
        std::string okTip;
        std::string cancelTip;
        // Stands for the desktop look as a whole: the loop expects Ok to be flat exactly where it
        // is not the default button.
        bool okDefault;
        int textHeight;
    } cases[] = {
        {"Linux, string slots", WZWindow::E_Linux, false, {"~", "Ok", "Cancel"}, okTip, cancelTip, true, 28},
        {"Linux, functors add the shortcuts",
         WZWindow::E_Linux,
         true,
         {"~", "Ok", "Cancel"},
         okTip + "\n(Ctrl+Return)",
         cancelTip + "\n(Esc)",
         true,
         28},
        {"Windows", WZWindow::E_Windows, false, {"~", "Ok", "Cancel"}, okTip, cancelTip, true, 28},
        {"another desktop puts Cancel first",
         WZWindow::E_Osx,
         false,
         {"~", "Cancel", "Ok"},
         okTip,
         cancelTip,
         true,
         28},
        {"a phone: Cancel alone at the start, Done, no default, no shortcut tips",
         WZWindow::E_Android,
         true,
         {"Cancel", "~", "Done"},
         okTip,
         cancelTip,
         false,
         32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the strip is built, because the order, texts and heights are checked straight
        // after building. Being declared first it is also destroyed last, once the strip and
        // receiver of this case are gone.
        const guitest::ScopedPlatform platform(c.platform);
        Receiver receiver;
        WZButtonBoxQt box;
        box.setObjectName("buttonBox");
        // Both branches give the same pair type, so the checks below are shared. The string form
        // takes one receiver for both slots, the functor form one for each.
        const auto buttons = c.functors ? box.add_okcancel(&receiver, &Receiver::ok_pressed, &receiver,
                                                           &Receiver::cancel_pressed)
                                        : box.add_okcancel("1ok_pressed()", "1cancel_pressed()", &receiver);
        EXPECT_EQ(row(box), c.row);
        WZButtonQt* ok = buttons.first;
        WZButtonQt* cancel = buttons.second;
        EXPECT_EQ(ok->toolTip().toStdString(), c.okTip);
        EXPECT_EQ(cancel->toolTip().toStdString(), c.cancelTip);
        EXPECT_EQ(ok->isDefault(), c.okDefault);
        EXPECT_EQ(ok->isFlat(), !c.okDefault) << "flat on a phone or tablet";
        EXPECT_EQ(ok->height(), c.textHeight);
        EXPECT_EQ(ok->maximumHeight(), c.textHeight);
        EXPECT_EQ(ok->minimumWidth(), WZButtonBoxQt::C_ButtonWidth);
        EXPECT_EQ(ok->focusPolicy(), Qt::StrongFocus);
        // One click on Ok against two on Cancel: had the two connections been swapped, the counts
        // would read 2 and 1.
        ok->click();
        cancel->click();
        cancel->click();
        EXPECT_EQ(receiver.m_ok, 1);
        EXPECT_EQ(receiver.m_cancel, 2);
    }
    WZButtonBoxQt box;
    box.setObjectName("buttonBox");
    // The name takes the number of items in the row at the moment the button is made. Ok comes
    // into an empty row and gets 0; Ok and its stretch then make two items, so Cancel gets 2.
    const auto buttons = box.add_okcancel("", "", nullptr);
    EXPECT_EQ(buttons.first->objectName(), "buttonBox0") << "the stretch before it is item 1";
    EXPECT_EQ(buttons.second->objectName(), "buttonBox2");
}

// One table covers the standard buttons in both their string and functor forms. Close shows text,
// while the others show an icon alone, and each kind has its own style checks.
TEST_F(ButtonStrip, StandardButtonsCarryTheirIconsShortcutsAndTooltips)
{
    Receiver receiver;
    RefreshWindow window;
    const struct
    {
        const char* name;
        // Wrapping each call in a function lets overloads with different parameters share one
        // table. It must return the button it added, as the loop inspects and clicks that one.
        std::function<WZButtonQt*(WZButtonBoxQt&)> add;
        std::string text;
        // Null marks a text button and sends the loop to the dark green style check instead of the
        // icon checks.
        const char* icon;
        std::string tooltip;
        std::string shortcut;
        Row row;
    } cases[] = {
        {"Close with no tooltip of its own",
         [&](WZButtonBoxQt& box) { return box.add_close("1ok_pressed()", "", false, &receiver); },
         "Close",
         nullptr,
         "Close this screen\n(Esc)",
         "Esc",
         {"~", "Close"}},
        {"Close with a tooltip, functor form",
         [&](WZButtonBoxQt& box) {
             // This form is given no receiver string and no shortcut, yet the result must carry
             // Esc in both the shortcut and the tooltip, just as the slot form does.
             return box.add_close(&receiver, &Receiver::ok_pressed, "Close the about box.", true);
         },
         "Close",
         nullptr,
         "Close the about box.\n(Esc)",
         "Esc",
         {"~", "Close"}},
        {"Help with a summary: the icon at the left",
         [&](WZButtonBoxQt& box) { return box.add_help(window, "exercises.html", "Exercises"); },
         "",
         ":/LibGui/images/32/Help.png",
         "Show help for this page.\n(F1)",
         "", // F1 is the panel's key press, not a shortcut that two panels would share
         {"strip0", "~"}},
        {"Help on a slot",
         [&](WZButtonBoxQt& box) { return box.add_help("1ok_pressed()", &receiver); },
         "",
         ":/LibGui/images/32/Help.png",
         "Show help for this page.\n(F1)",
         "",
         {"strip0", "~"}},
        {"Edit",
         [&](WZButtonBoxQt& box) { return box.add_edit("1ok_pressed()", "Change it.", false, &receiver); },
         "",
         ":/LibGui/images/32/Edit.png",
         "Change it.\n(Ctrl+E)",
         "Ctrl+E",
         {"strip0", "~"}},
        {"Delete",
         [&](WZButtonBoxQt& box) { return box.add_delete("1ok_pressed()", "Remove it.", false, &receiver); },
         "",
         ":/LibGui/images/32/Delete.png",
         "Remove it.\n(Del)",
         "Del",
         {"strip0", "~"}},
        {"Add with no tooltip: the shortcut alone",
         [&](WZButtonBoxQt& box) { return box.add_add("1ok_pressed()", "", false, &receiver); },
         "",
         ":/LibGui/images/32/Add.png",
         "(Ctrl+I)",
         "Ctrl+I",
         {"strip0", "~"}},
        {"an icon given in the text of the functor form",
         [&](WZButtonBoxQt& box) {
             // The first argument is a resource path where a text would stand; it must end up as
             // the icon and leave the text empty. The button still gets a stretch at its left,
             // though the flag for one is false, because the row was empty.
             return box.add_button(":/LibGui/images/32/Add.png", "More.", false, false, &receiver,
                                   &Receiver::ok_pressed, "");
         },
         "",
         ":/LibGui/images/32/Add.png",
         "More.",
         "",
         {"~", "strip0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver outlives the cases, so without this the second case would start from the
        // click of the first.
        receiver.m_ok = 0;
        WZButtonBoxQt box;
        box.setObjectName("strip");
        WZButtonQt* button = c.add(box);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), c.text);
        EXPECT_EQ(button->toolTip().toStdString(), c.tooltip);
        EXPECT_EQ(button->shortcut().toString(QKeySequence::NativeText).toStdString(), c.shortcut);
        EXPECT_EQ(row(box), c.row);
        if (c.icon != nullptr) {
            EXPECT_TRUE(QFile::exists(c.icon)) << "our own icon is built in";
            EXPECT_FALSE(button->icon().isNull());
            // A 24 pixel icon centred in a 32 pixel button leaves 4 pixels on each side, which is
            // why the style sheet must take the padding away.
            EXPECT_EQ(button->size(), QSize(32, 32));
            EXPECT_EQ(button->iconSize(), QSize(24, 24));
            EXPECT_TRUE(button->isFlat());
            EXPECT_TRUE(button->styleSheet().contains("padding: 0px"));
        } else {
            EXPECT_TRUE(button->styleSheet().contains("color: darkgreen"));
        }
        button->click();
        // The Help button built with a page and a summary works through the window, so its click
        // leaves the receiver at 0; every other case must count 1. The case is recognised by the
        // start of its name, so renaming it changes what is expected.
        EXPECT_EQ(receiver.m_ok, std::string(c.name).rfind("Help with", 0) == 0 ? 0 : 1);
    }
    // Just one case hands this window to the strip, so the values can come from nowhere else. They
    // are read after the loop, once that button has been both added and clicked.
    EXPECT_EQ(window.get_manual(), "exercises.html");
    EXPECT_EQ(window.get_summary(), "Exercises");
}

// The two flags passed to add_button here are start and stretch. A first button brings a stretch
// into an empty row even when the second flag is false; later ones add another only when they ask
// and none is there.
TEST_F(ButtonStrip, ButtonsGatherAtTheirEndWithAStretchOnlyWhereAskedAndMissing)
{
    const struct
    {
        const char* name;
        std::function<void(WZButtonBoxQt&)> build;
        Row row;
    } cases[] = {
        {"start buttons stack leftwards",
         [](WZButtonBoxQt& box) {
             // A goes into an empty row and gives A, stretch. B is then put at the very front,
             // before A, which gives B, A, stretch.
             box.add_button("A", "", "", true, false, "", "", nullptr);
             box.add_button("B", "", "", true, false, "", "", nullptr);
         },
         {"B", "A", "~"}},
        {"two end buttons asking for a stretch get one each",
         [](WZButtonBoxQt& box) {
             // A gives stretch, A. When B asks, the last item is A and not a stretch, so a second
             // one is added before B.
             box.add_button("A", "", "", false, true, "", "", nullptr);
             box.add_button("B", "", "", false, true, "", "", nullptr);
         },
         {"~", "A", "~", "B"}},
        {"a stretch already at the end is not doubled",
         [](WZButtonBoxQt& box) {
             // The spacer is already the last item when A asks for a stretch, so A is simply put
             // after it.
             box.add_spacer(false);
             box.add_button("A", "", "", false, true, "", "", nullptr);
         },
         {"~", "A"}},
        {"start and end buttons on either side of one stretch",
         [](WZButtonBoxQt& box) {
             // End brings the stretch with it. Start goes in front of that stretch and Later
             // behind End; neither asks for one and the row is no longer empty, so the single
             // stretch keeps the two groups apart.
             box.add_button("End", "", "", false, false, "", "", nullptr);
             box.add_button("Start", "", "", true, false, "", "", nullptr);
             box.add_button("Later", "", "", false, false, "", "", nullptr);
         },
         {"Start", "~", "End", "Later"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WZButtonBoxQt box;
        c.build(box);
        EXPECT_EQ(row(box), c.row);
    }
}

// Buttons added at the start stand left of those added before them: Tab
// still walks the row as it is seen, left to right, for every order of
// adding start and end buttons, and a widget of the window laid out before
// the strip comes first.
TEST_F(ButtonStrip, TabWalksTheRowLeftToRightWhateverOrderItWasBuiltIn)
{
    const int buttons = 4;
    // Four buttons with two ends each give 16 patterns, and bit b of the pattern decides the end
    // for button b.
    for (int pattern = 0; pattern < (1 << buttons); ++pattern) {
        std::string ends;
        // Pattern 5 is binary 0101 and gives "SESE": A and C are added at the start, B and D at
        // the end. The row then reads C, A, stretch, B, D.
        for (int b = 0; b < buttons; ++b)
            ends += (pattern >> b & 1) != 0 ? 'S' : 'E';
        SCOPED_TRACE("added at " + ends + " (S start, E end)");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Made before the strip and placed above it, so it has to stay first in the Tab order
        // however the strip arranges its own buttons.
        auto* before = new QPushButton("Before", &window);
        layout->addWidget(before);
        auto* box = new WZButtonBoxQt(&window);
        layout->addWidget(box);
        // Qt's own Tab order follows the order in which widgets are made. For "SESE" that would be
        // A, B, C, D, while the row shows C, A, B, D, so the strip has to set the order itself.
        for (int b = 0; b < buttons; ++b)
            box->add_button(std::string(1, static_cast<char>('A' + b)), "", "", ends[static_cast<size_t>(b)] == 'S',
                            false, "", "", nullptr);
        // The layout gives the buttons their final places when the window shows; the positions
        // read below would mean nothing before that. The window must also be active for the
        // application to have a focus widget.
        window.show();
        QApplication::setActiveWindow(&window);
        // Seen: the row's buttons by their place from the left.
        std::vector<std::pair<int, std::string>> placed;
        // The children are not listed in the order they are seen, and they sit in a nested widget.
        // Their x is therefore mapped to the window and sorted on.
        for (QPushButton* button : box->findChildren<QPushButton*>())
            placed.emplace_back(button->mapTo(&window, QPoint(0, 0)).x(), button->text().toStdString());
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> seen = {"Before"};
        for (const auto& button : placed)
            seen.push_back(button.second);
        // Walked: from the widget before the strip, one Tab at a time.
        before->setFocus(Qt::TabFocusReason);
        std::vector<std::string> walked;
        // There are as many steps as widgets seen, five in all. Each one records the focus first
        // and presses Tab afterwards, so the walk starts with "Before" itself.
        for (size_t step = 0; step < seen.size(); ++step) {
            auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // The cast gives null when the focus is on something other than a push button, or on
            // nothing; stop there before the pointer is used.
            ASSERT_NE(nullptr, focus);
            walked.push_back(focus->text().toStdString());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_EQ(seen, walked);
    }
}

// Both strips stay usable on their own after the link: each has its own row, while the button
// width, line edits and clear() go to both.
TEST_F(ButtonStrip, ADesktopLinkHidesTheOtherStripAndSharesLineEditsAndWidths)
{
    Receiver receiver;
    // Both strips are children of the receiver, which lets the search for line edits further down
    // find those of either strip with one call.
    WZButtonBoxQt top(&receiver);
    WZButtonBoxQt bottom(&receiver);
    EXPECT_EQ(bottom.set_link(nullptr), &bottom);
    EXPECT_EQ(bottom.get_link(), nullptr);
    EXPECT_FALSE(top.isHidden());

    EXPECT_EQ(bottom.set_link(&top), &bottom);
    EXPECT_TRUE(top.isHidden());
    EXPECT_FALSE(bottom.isHidden());

    // The order matters here. Wide is made before the width is set to 70 and stays at 80; Later
    // and Top are made after it and get 70.
    bottom.add_button("Wide", "", "", false, false, "", "", nullptr);
    bottom.set_button_width(70);
    WZButtonQt* later = bottom.add_button("Later", "", "", false, false, "", "", nullptr);
    // Top is hidden by the link but still takes buttons of its own, and they don't show up in the
    // bottom row.
    WZButtonQt* linked = top.add_button("Top", "", "", false, false, "", "", nullptr);
    EXPECT_EQ(bottom.find_button("Wide")->minimumWidth(), 80) << "existing buttons keep their width";
    EXPECT_EQ(later->minimumWidth(), 70);
    EXPECT_EQ(linked->minimumWidth(), 70) << "the width follows the link";

    // A single call puts an edit into each strip, as the two rows checked next show. A line edit
    // is no push button, so row() reports it by its class name.
    WZLineEditQt* edit = bottom.add_line_edit("Find", false, false, "x", "1text_changed(const QString&)",
                                              "1return_pressed()", &receiver);
    EXPECT_EQ(row(bottom), (Row{"~", "Wide", "Later", "WZLineEditQt"}));
    EXPECT_EQ(row(top), (Row{"~", "Top", "WZLineEditQt"}));
    EXPECT_EQ(edit->text(), "x");
    EXPECT_EQ(edit->toolTip(), "Find");
    // QTest sends the keys straight to the widget it is given, so this works on strips that are
    // not shown. One letter and one Return in each of two edits make 2 and 2; the starting "x"
    // must not count as a change.
    for (WZLineEditQt* each : receiver.findChildren<WZLineEditQt*>()) {
        QTest::keyClicks(each, "y");
        QTest::keyClick(each, Qt::Key_Return);
    }
    EXPECT_EQ(receiver.m_changed, 2) << "both edits reach the same slots";
    EXPECT_EQ(receiver.m_returned, 2);

    // An empty row here means that the stretch has gone as well as the buttons. row() can still be
    // called, so the row widget itself stays in place.
    bottom.clear();
    EXPECT_EQ(row(bottom), Row{});
    EXPECT_EQ(row(top), Row{}) << "clear empties the linked strip too";
    EXPECT_EQ(bottom.find_button("Wide"), nullptr);
}

// Unlike on the desktop, the strip that was linked to stays visible and the one that made the link
// hides. The buttons are added on both sides of set_link() to show that the order of the two makes
// no difference.
TEST_F(ButtonStrip, OnAPhoneTheLinkMovesTheRowIntoTheOtherStrip)
{
    const guitest::ScopedPlatform phone(WZWindow::E_Ios);
    QWidget form;
    auto* top = new WZButtonBoxQt(&form);
    auto* bottom = new WZButtonBoxQt(&form);
    bottom->setObjectName("buttonBox");
    bottom->add_okcancel("", "", nullptr);
    bottom->set_link(top);
    EXPECT_TRUE(bottom->isHidden());
    EXPECT_FALSE(top->isHidden());
    EXPECT_EQ(row(*top), (Row{"Cancel", "~", "Done"})) << "the top strip shows the bottom's row";
    EXPECT_TRUE(bottom->is_empty());
    EXPECT_FALSE(top->is_empty());
    // Finding a button and showing it are separate matters: the bottom strip displays nothing now,
    // yet lookups by text still go through it.
    ASSERT_NE(bottom->find_button("Done"), nullptr) << "the buttons still belong to the bottom strip's row";
    EXPECT_EQ(bottom->find_button("Done")->height(), 32);
    // Close also reads "Done" on a phone, so the row now has two buttons with that text. The
    // tooltip checked below is the one add_okcancel gave, so find_button returns the earlier of
    // the two.
    bottom->add_close("", "", false, nullptr);
    EXPECT_EQ(row(*top), (Row{"Cancel", "~", "Done", "Done"})) << "later buttons show there as well";
    EXPECT_EQ(bottom->find_button("Done")->toolTip(), "Save your changes and close this screen.")
        << "no shortcut in the tooltip on a phone";
}

// The window has no layout, so the strip keeps exactly the size the test gives it and each resize
// is under the test's control.
TEST_F(ButtonStrip, AnEmptyStripHidesAndAFullOneShowsWhenAsked)
{
    QWidget window;
    window.resize(400, 100);
    auto* box = new WZButtonBoxQt(&window);
    box->setGeometry(0, 0, 300, 40);
    WZButtonQt* a = box->add_button("", ":/LibGui/images/32/Add.png", "", false, false, "", "", nullptr);
    WZButtonQt* b = box->add_button("", ":/LibGui/images/32/Edit.png", "", false, false, "", "", nullptr);
    box->add_line_edit("", true, false, "", "", "", &window);
    window.show();
    // Widths are measured only after the window is exposed, when the row has been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int full = box->visible_width();
    EXPECT_GT(full, a->width() + b->width()) << "a gap before each widget";
    // Hiding b and then a in turn must give the same width, since both are icon buttons of one
    // size. That shows the sum depends on which widgets are visible and not on their place in the
    // row.
    b->hide();
    const int withoutB = box->visible_width();
    EXPECT_GT(full - withoutB, b->width()) << "a hidden button takes neither its width nor its gap";
    b->show();
    a->hide();
    EXPECT_EQ(box->visible_width(), withoutB) << "the two buttons are equally wide";
    b->hide();

    box->set_show_hide(true, true);
    // Qt sends a resize event only when the size really changes, so the strip goes from 300 to
    // 301. That event is what makes it look at its buttons, both of them hidden by now.
    box->resize(301, 40);
    EXPECT_TRUE(box->isHidden()) << "a line edit alone does not count as a button";
    b->show();
    // A hidden strip gets no resize event; its refresh comes from its window
    // (or its linked strip) instead.
    ASSERT_EQ(box->update(), WZErrC_ok);
    EXPECT_FALSE(box->isHidden());

    WZButtonBoxQt empty;
    EXPECT_EQ(empty.visible_width(), 0);
    // The strip has a button but none visible, and must measure 0 just like the strip with no
    // buttons above.
    empty.add_button("", ":/LibGui/images/32/Add.png", "", false, false, "", "", nullptr)->hide();
    EXPECT_EQ(empty.visible_width(), 0) << "hidden buttons take no room";
}

// The host's width drives everything: above the sum of both rows the guest's row moves in, and at
// the host's own width it moves out again.
TEST_F(ButtonStrip, AnEmbeddedStripFoldsInOnlyWhileItFitsAndClearGivesItBack)
{
    QWidget window;
    window.resize(800, 200);
    auto* host = new WZButtonBoxQt(&window);
    auto* guest = new WZButtonBoxQt(&window);
    host->setGeometry(0, 0, 100, 40);
    guest->setGeometry(0, 100, 300, 40);
    host->add_button("", ":/LibGui/images/32/Add.png", "", false, false, "", "", nullptr);
    // The guest is embedded before it has buttons. What it adds afterwards still goes to its own
    // row, which is then folded as a whole.
    host->add_embedded(guest, false, false);
    guest->add_button("", ":/LibGui/images/32/Edit.png", "", false, false, "", "", nullptr);
    guest->add_button("", ":/LibGui/images/32/Delete.png", "", false, false, "", "", nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both widths are taken while each row is still in its own strip. The sizes below are built
    // from them, so the test doesn't depend on the gaps of the style in use.
    const int own = host->visible_width();
    const int guests = guest->visible_width();
    ASSERT_GT(own, 32);
    ASSERT_GT(guests, 64);

    host->resize(own + guests, 40);
    EXPECT_FALSE(guest->is_folded()) << "exactly full is not room enough";
    EXPECT_FALSE(guest->isHidden());

    // The sum must be exceeded, not just reached, so this single extra pixel tips the guest into
    // the host.
    host->resize(own + guests + 1, 40);
    EXPECT_TRUE(guest->is_folded());
    EXPECT_TRUE(guest->isHidden());
    EXPECT_TRUE(guest->is_empty()) << "its row shows inside the host";
    EXPECT_GT(host->visible_width(), own + guests) << "the folded row counts with its gap";

    host->resize(800, 40);
    EXPECT_TRUE(guest->is_folded()) << "more room keeps it folded";
    host->resize(own, 40);
    EXPECT_FALSE(guest->is_folded()) << "the host's own buttons fill it: the row goes back";
    EXPECT_FALSE(guest->isHidden());
    EXPECT_FALSE(guest->is_empty());

    // Folded again on purpose: clear() now runs while the guest's row sits inside the host, where
    // emptying the host could take the guest's buttons with it.
    host->resize(800, 40);
    ASSERT_TRUE(guest->is_folded());
    host->clear();
    EXPECT_FALSE(guest->is_folded());
    EXPECT_FALSE(guest->is_empty());
    ASSERT_NE(guest->find_button(""), nullptr) << "the guest's buttons outlive the host's clear";
    // The same width as before the first fold means that both buttons are back, with their gaps.
    EXPECT_EQ(guest->visible_width(), guests);
}

TEST_F(ButtonStrip, AnActionButtonFollowsItsActionAtEveryRefreshAndTheWindowRedraws)
{
    RefreshWindow window;
    auto* box = new WZButtonBoxQt(&window);
    // The window is the action's parent, but the action is declared later and so is destroyed
    // first, taking itself off the window's list of children. The window won't delete it a second
    // time.
    QAction action("Print", &window);
    action.setToolTip("Print the list.");
    action.setCheckable(true);
    WZButtonQt* button = box->add_action(&action, true, false, false, false);
    EXPECT_EQ(button->text(), "Print");
    EXPECT_EQ(button->height(), 28);
    EXPECT_TRUE(button->isCheckable());
    window.show();
    // Both changes are made before a single update(), which has to pick up the state and the text
    // together.
    action.setEnabled(false);
    action.setText("Print all");
    ASSERT_EQ(box->update(), WZErrC_ok);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->text(), "Print all");

    box->do_update();
    // One call in all: update() refreshed just the strip, and do_update() is what asked the window
    // to redraw.
    EXPECT_EQ(window.m_updates, 1);
}

#include "test_wzbuttonboxqt.moc"
