// The maths page of the preferences, the preferences dialog of the main
// window and its reward picture, offscreen, over a maths document on a
// temporary file.
//   Display:  the one setting shows as a folder or as one picture.
//   Choosers: a choice fills one field and empties the other; a cancelled
//             chooser changes nothing.
//   Store:    OK stores the fields trimmed, a picture beating a folder; a
//             new picture that is no image is refused.
//   Window:   the folder's pictures cycle; a picture that cannot be shown
//             gives one notice per path and the previous one stays.
//   Dialog:   the tabs in order; OK stores every page, Cancel no setting
//             and not the document.
#include "LibCore/application/wzapplication.h"
#include "LibCore/param/wzparam.h"
#include "LibDatabase/qt/wzcloudsettingsformqt.h"
#include "LibDatabase/qt/wzdbsettingsformqt.h"
#include "LibDate/date/wzlocale.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzbuttonqt.h"
#include "LibGui/qt/wzcomboboxqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wzlocaleqt.h"
#include "LibGui/qt/wznotifysettingsqt.h"
#include "LibGui/qt/wzsettingsqt.h"
#include "LibImage/qt/wzimageviewerqt.h"
#include "app/qt/mathsmainqt.h"
#include "app/qt/mathspreferencesqt.h"
#include "tests/app/mathswindowfixture.h"
#include "tests/common/freshstore.h"

#include <QCheckBox>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes a small picture in the format its name's extension names.
void write_picture(const std::string& path, QColor colour)
{
    // The 8 by 6 size is relied on elsewhere: the notice test compares it with the bounds of the
    // item shown. A failed assertion here leaves this helper but not the test that called it.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

// Drives the page without the dialog around it: a test fills the fields or clicks the choosers,
// then calls read_form() for OK and update_display() to show the document's setting again. The
// window, the document and its path come from the base fixture.
class MathsPage : public mathswindow::WindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the page is built from its window and its document.
        WindowFixture::SetUp();
        m_page = std::make_unique<MathsPreferencesQt>(window.get());
        ASSERT_EQ(m_page->initialise(db.get()), WZErrC_ok);
        m_pictures = wztest::temp_dir();
        write_picture(m_pictures + "/a.jpg", Qt::red);
        write_picture(m_pictures + "/b.png", Qt::green);
        // The third file is there to be left out: a folder with these three files must yield a.jpg
        // and b.png alone.
        wztest::write_file(m_pictures + "/c.gif", "GIF89a, but not one the folder offers");
    }
    void TearDown() override
    {
        WZFileSelectQt::set_platform_dialog(nullptr);
        // The page was given the window and the document, so it is destroyed before the base
        // fixture's own teardown.
        m_page.reset();
        WindowFixture::TearDown();
    }

    const MathsPreferencesQt::Form& f() const { return m_page->form(); }
    std::string dir_text() const { return f().imageDirField->text().toStdString(); }
    std::string single_text() const { return f().imageSingleField->text().toStdString(); }
    // The chooser answers with `answer` and records where it started.
    void choose(const std::string& answer)
    {
        // The answer is captured by value because the function is called after choose() has
        // returned. An empty answer stands for a cancelled chooser.
        WZFileSelectQt::set_platform_dialog([this, answer](WZFileSelectQt::E_PlatformKind kind, QWidget*,
                                                           const QString& caption, const QString& start,
                                                           const QString& filter) {
            m_kind = kind;
            m_caption = caption.toStdString();
            m_start = start.toStdString();
            m_filter = filter.toStdString();
            return QString::fromStdString(answer);
        });
    }

    std::unique_ptr<MathsPreferencesQt> m_page;
    std::string m_pictures;
    // Starts as the kind for opening a file, so the first check for a directory chooser can pass
    // only if the chooser really ran.
    WZFileSelectQt::E_PlatformKind m_kind = WZFileSelectQt::C_PlatformOpen;
    std::string m_caption, m_start, m_filter;
};

} // namespace

TEST_F(MathsPage, TheSettingShowsAsAFolderOrAsOnePicture)
{
    // The last case names a path that is never created. Since it is no folder, it shows in the
    // picture field, where the user can still see it.
    const struct
    {
        const char* name;
        std::string setting;
        std::string folder, picture;
    } cases[] = {
        {"nothing set: the built-in pictures", "", "", ""},
        {"a folder", m_pictures, m_pictures, ""},
        {"a picture", m_pictures + "/a.jpg", "", m_pictures + "/a.jpg"},
        {"a folder that has gone shows as a picture", m_pictures + "/gone", "", m_pictures + "/gone"},
    };
    EXPECT_EQ(m_page->windowTitle().toStdString(), "Wazelo Maths Preferences");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One page serves all the cases, so they also check that the field not in use is emptied.
        // After the folder case, for instance, the picture case expects an empty folder field.
        db->set_imagedir(c.setting);
        ASSERT_EQ(m_page->update_display(), WZErrC_ok);
        EXPECT_EQ(dir_text(), c.folder);
        EXPECT_EQ(single_text(), c.picture);
    }
}

TEST_F(MathsPage, AChoiceFillsOneFieldAndEmptiesTheOther)
{
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    // The real button is clicked, so the test covers the whole path from the click through the
    // chooser to the fields.
    choose(m_pictures);
    QTest::mouseClick(f().imageDirButton, Qt::LeftButton);
    EXPECT_EQ(m_kind, WZFileSelectQt::C_PlatformDirectory);
    EXPECT_EQ(m_caption, "Select the directory to display images from.");
    EXPECT_EQ(m_start, wzapplication()->get_documents_dir()) << "with both fields empty";
    EXPECT_EQ(dir_text(), m_pictures);
    EXPECT_EQ(db->get_imagedir(), "") << "nothing reaches the document before OK";

    // The folder field is still filled from the first choice, which is what lets this click show
    // that choosing a picture empties it.
    choose(m_pictures + "/b.png");
    QTest::mouseClick(f().imageSingleButton, Qt::LeftButton);
    EXPECT_EQ(m_kind, WZFileSelectQt::C_PlatformOpen);
    EXPECT_EQ(m_caption, "Select the image to display.");
    EXPECT_EQ(m_filter, "") << "every file can be chosen";
    EXPECT_EQ(single_text(), m_pictures + "/b.png");
    EXPECT_EQ(dir_text(), "");

    // The starting place is derived from the other field: with the folder field empty and the
    // picture field holding b.png in m_pictures, the chooser opens in m_pictures.
    choose(m_pictures);
    QTest::mouseClick(f().imageDirButton, Qt::LeftButton);
    EXPECT_EQ(m_start, m_pictures) << "the folder of the picture";
    EXPECT_EQ(dir_text(), m_pictures);
    EXPECT_EQ(single_text(), "");

    choose(""); // cancelled
    // Both choosers are cancelled while the folder field is filled. Taking the empty answer as a
    // choice would clear that field at one click or the other.
    QTest::mouseClick(f().imageSingleButton, Qt::LeftButton);
    QTest::mouseClick(f().imageDirButton, Qt::LeftButton);
    EXPECT_EQ(dir_text(), m_pictures);
    EXPECT_EQ(single_text(), "");
}

TEST_F(MathsPage, OkStoresTheFieldsTrimmedAndAPictureBeatsAFolder)
{
    const std::string picture = m_pictures + "/b.png";
    // Here `stored` is the setting after OK and `current` the picture the document then offers.
    // For the folder they differ: the setting is m_pictures, the picture its first one, a.jpg. For
    // a single picture both are the same path.
    const struct
    {
        const char* name;
        std::string folder, picture;
        std::string stored, current;
    } cases[] = {
        {"a folder edged with blanks and a line feed", "  " + m_pictures + "\n", "", m_pictures, m_pictures + "/a.jpg"},
        {"a picture and a folder: the picture", m_pictures, "\t" + picture + " ", picture, picture},
        {"both empty: the built-in pictures", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_page->update_display(), WZErrC_ok);
        // The text is set directly, since the choosers never leave both fields filled. Typing can,
        // and then the picture has to win.
        f().imageDirField->setText(QString::fromStdString(c.folder));
        f().imageSingleField->setText(QString::fromStdString(c.picture));
        ASSERT_EQ(m_page->read_form(), WZErrC_ok);
        EXPECT_EQ(db->get_imagedir(), c.stored);
        // With nothing set the document falls back on a built-in picture, for which the case gives
        // no path to compare.
        if (!c.current.empty()) {
            std::string current;
            ASSERT_EQ(db->get_current_image(current), WZErrC_ok);
            EXPECT_EQ(current, c.current);
        }
    }

    // The setting is the document's: the reloaded document shows it.
    f().imageDirField->setText(QString::fromStdString(m_pictures));
    // The last case left both fields empty, so the folder is put back to have a value worth
    // finding after the reload.
    f().imageSingleField->clear();
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    // The setting is no journalled operation: it reaches the file with the
    // next save (autosave, when the user is idle).
    ASSERT_EQ(WZErrC_ok, db->save(/*push=*/false, /*includeManual=*/false, /*validate=*/true));
    EXPECT_EQ(WZErrC_ok, db->unload());
    // This assignment destroys the document the page was initialised with. The page must not be
    // used again until initialise() below has given it the new one.
    db = std::make_unique<MathsDB>();
    ASSERT_EQ(WZErrC_ok, db->load(path, false, false, "", false, false, false, false));
    // The new object has read nothing but the file, so this value can have come from the save
    // alone.
    EXPECT_EQ(db->get_imagedir(), m_pictures);
    ASSERT_EQ(m_page->initialise(db.get()), WZErrC_ok);
}

TEST_F(MathsPage, APictureThatIsNoImageIsRefused)
{
    wztest::write_file(m_pictures + "/notes.txt", "not a picture\n");
    // A valid folder is stored first, so that a refused picture can be told from one that emptied
    // or replaced the setting.
    db->set_imagedir(m_pictures);
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    f().imageSingleField->setText(QString::fromStdString(m_pictures + "/notes.txt"));
    const int value = m_page->read_form();
    // Dividing an error code by 100000 leaves its severity. The check is on the severity and on
    // the file name in the user's text, not on the exact code.
    EXPECT_EQ(value / 100000, WZErrSeverityWarnUser) << "the dialog goes on with its other pages";
    EXPECT_NE(get_wzerror()->get_details(WZErrAspectUser).find("notes.txt"), std::string::npos);
    // The refusal is expected and has been looked at, so it is cleared before the next read_form()
    // is judged.
    get_wzerror()->clear_all();
    EXPECT_EQ(db->get_imagedir(), m_pictures) << "nothing is stored";

    // A stored picture that has gone since is not refused again: OK on the
    // other pages must not fail for it.
    db->set_imagedir(m_pictures + "/gone.png");
    // The missing path comes into the field from the setting and is not edited. That is the
    // difference from notes.txt above, which was newly entered and therefore refused.
    ASSERT_EQ(m_page->update_display(), WZErrC_ok);
    EXPECT_EQ(m_page->read_form(), WZErrC_ok);
}

TEST_F(MathsPage, TheWindowCyclesTheFolderOrShowsThePicture)
{
    f().imageDirField->setText(QString::fromStdString(m_pictures));
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    std::vector<std::string> shown;
    std::string current;
    // The current picture is asked for once and the next one three times. With two pictures in the
    // folder that gives a, b, a, b, so the third step also checks the wrap from the last picture
    // back to the first.
    ASSERT_EQ(db->get_current_image(current), WZErrC_ok);
    shown.push_back(current);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(db->next_image(current), WZErrC_ok);
        shown.push_back(current);
    }
    const std::string a = m_pictures + "/a.jpg", b = m_pictures + "/b.png";
    EXPECT_EQ(shown, (std::vector<std::string>{a, b, a, b})) << "c.gif is not offered";

    // The folder field is emptied as a chooser would do it, leaving b.png as the sole setting.
    f().imageDirField->clear();
    f().imageSingleField->setText(QString::fromStdString(b));
    ASSERT_EQ(m_page->read_form(), WZErrC_ok);
    ASSERT_EQ(db->next_image(current), WZErrC_ok);
    EXPECT_EQ(current, b) << "one picture is always shown";
}

namespace {

// Runs the whole main window on a document of its own. The preferences tests open the dialog
// through preferences_selected(), so its pages, buttons and key handling take part, unlike in the
// page tests above.
class MathsWindowPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt allows no widget before the application object exists, so this comes before the
        // window is made.
        mathswindow::app();
        // The counter lives as long as the process, so the tests get picture1, picture2 and so on,
        // and none opens a document left by an earlier one.
        static int made = 0;
        path = wztest::temp_dir() + "/picture" + std::to_string(++made) + MathsDB::C_FileExtension;
        db = std::make_unique<MathsDB>();
        ASSERT_EQ(WZErrC_ok, db->load(path, false, true, "", false, false, false, false));
        window = std::make_unique<MathsMainQt>(*db, nullptr);
        window->resize(900, 700);
        window->show();
        // Lets the events of showing and resizing be handled before a test looks at the window.
        QCoreApplication::processEvents();
        pictures = wztest::temp_dir();
    }
    void TearDown() override
    {
        // The window holds a reference to the document and must go first. The document is then
        // unloaded while its object still exists, and errors left pending are cleared so they do
        // not reach the next test.
        window.reset();
        EXPECT_EQ(WZErrC_ok, db->unload());
        db.reset();
        get_wzerror()->clear_all();
    }
    // Gives the bounds in the item's own coordinates, so the scaling of the view does not change
    // them: an 8 by 6 picture measures 8 by 6. The loop ends on the last item of the scene's list,
    // which is the picture when the scene holds one item; an empty scene gives an empty rectangle.
    QRectF shown_rect() const
    {
        const QGraphicsItem* item = nullptr;
        for (QGraphicsItem* candidate : window->get_image_view()->scene()->items())
            item = candidate;
        return item != nullptr ? item->boundingRect() : QRectF();
    }

    std::string path;
    std::string pictures;
    std::unique_ptr<MathsDB> db;
    std::unique_ptr<MathsMainQt> window;
};

} // namespace

TEST_F(MathsWindowPicture, APictureThatCannotBeShownGivesOneNoticeAndKeepsThePrevious)
{
    write_picture(pictures + "/good.png", Qt::blue);
    // The name says JPEG but the content cannot be read as one. The blank after the last \xff
    // matters: a letter from a to f directly behind it would be taken into the hex escape.
    wztest::write_file(pictures + "/broken.jpg", "\xff\xd8\xff truncated");
    ASSERT_EQ(window->display_image(pictures + "/good.png"), WZErrC_ok);
    const QRectF good = shown_rect();
    ASSERT_EQ(good.size(), QSizeF(8, 6));

    // The first failure is returned with the file's name in the user's text. The error is cleared
    // at once, so that the second call can be checked for leaving nothing pending.
    const int first = window->display_image(pictures + "/broken.jpg");
    EXPECT_EQ(first / 100000, WZErrSeverityWarnUser) << "the user's to mend, not the end of the program";
    EXPECT_NE(get_wzerror()->get_details(WZErrAspectUser).find("broken.jpg"), std::string::npos);
    get_wzerror()->clear_all();
    EXPECT_EQ(shown_rect(), good) << "the previous picture stays";

    EXPECT_EQ(window->display_image(pictures + "/broken.jpg"), WZErrC_ok) << "reported once";
    EXPECT_EQ(get_wzerror()->error_details(), nullptr) << "nothing left pending";
    // A failure does not stop later pictures: the good one can be shown again.
    EXPECT_EQ(window->display_image(pictures + "/good.png"), WZErrC_ok);
}

namespace {

// The configuration file's lines without the saved window geometry.
std::string settings_without_geometry()
{
    std::string kept;
    // Reads the file on disk rather than the settings in memory, so a comparison sees what was
    // really stored.
    std::istringstream lines(wztest::read_file(wzparam()->get_user_config()->get_name()));
    for (std::string line; std::getline(lines, line);) {
        // The key runs up to the second '=': the inner find gives the first one and the search
        // goes on behind it. "A=B.width=900" gives "A=B.width", which ends in ".width" and is
        // dropped. A line with fewer than two '=' is taken whole.
        const std::string key = line.substr(0, line.find('=', line.find('=') + 1));
        bool geometry = false;
        // The key must be longer than the ending before the two are compared. This keeps the
        // unsigned subtraction from wrapping round on a short key.
        for (const char* end : {".x", ".y", ".width", ".height", ".max", ".selectedTab", ".columns", ".splitter"})
            geometry = geometry
                       || (key.size() > std::strlen(end)
                           && key.compare(key.size() - std::strlen(end), std::string::npos, end) == 0);
        if (!geometry)
            kept += line + "\n";
    }
    return kept;
}

// Runs action on the preferences dialog once its modal run has begun.
void when_open(std::function<void(WZSettingsQt*)> action)
{
    // Must be called before preferences_selected(), which returns when the dialog closes. The zero
    // timer waits until the dialog's own event loop runs. The action is copied into it, while what
    // the action captures by reference lives on in the waiting test.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<WZSettingsQt*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

template <class Page>
Page* page_of(WZSettingsQt* dialog, int index)
{
    // The cast gives null for a page of another type, which is how the tab order is checked.
    return dynamic_cast<Page*>(dialog->get_page(index));
}

void press(WZSettingsQt* dialog, const char* label)
{
    // The button is found by its label and clicked with the mouse, so the dialog closes the way it
    // does for a user.
    QPushButton* button = dialog->buttonBox->find_button(label);
    ASSERT_NE(button, nullptr) << label;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST_F(MathsWindowPicture, PreferencesShowTheTabsInOrderAndOkStoresEveryPage)
{
    wztest::pin_date_settings();
    write_picture(pictures + "/a.jpg", Qt::red);
    write_picture(pictures + "/b.png", Qt::green);
    std::vector<std::string> titles;
    std::vector<bool> icons;
    // Starts as true so that the check for false fails if the action never ran.
    bool generatedTab = true;
    // The action collects what it sees and the test compares it after the dialog has closed.
    // Pressing Ok comes last, since it ends the modal run.
    when_open([&](WZSettingsQt* dialog) {
        for (int i = 0; i < dialog->tabWidget->count(); ++i) {
            titles.push_back(dialog->tabWidget->tabText(i).toStdString());
            icons.push_back(!dialog->tabWidget->tabIcon(i).isNull());
        }
        // indexOf() gives -1 for a widget that is not among the tabs.
        generatedTab = dialog->tabWidget->indexOf(dialog->settingsTab) >= 0;
        EXPECT_EQ(dialog->get_npages(), 5);
        EXPECT_NE(page_of<MathsPreferencesQt>(dialog, 0), nullptr);
        EXPECT_NE(page_of<WZNotifySettingsQt>(dialog, 1), nullptr);
        EXPECT_NE(page_of<WZLocaleQt>(dialog, 2), nullptr);
        EXPECT_NE(page_of<WZDBSettingsFormQt>(dialog, 3), nullptr);
        EXPECT_NE(page_of<WZCloudSettingsFormQt>(dialog, 4), nullptr);
        page_of<MathsPreferencesQt>(dialog, 0)->form().imageDirField->setText(QString::fromStdString(pictures));
        WZComboBoxQt* format = page_of<WZLocaleQt>(dialog, 2)->form().dateCombo;
        // findText() gives -1 for a missing entry, which would leave the box without a choice and
        // make the stored format below differ.
        format->setCurrentIndex(format->findText("yyyy-mm-dd"));
        QLineEdit* backups = page_of<WZDBSettingsFormQt>(dialog, 3)->form().backupsField;
        // Selecting the old number first makes the typed 3 replace it instead of being added to
        // its digits.
        backups->selectAll();
        QTest::keyClicks(backups, "3");
        press(dialog, "Ok");
    });
    window->preferences_selected();

    EXPECT_EQ(titles, (std::vector<std::string>{"", "", "", "", ""}))
        << "icon tabs: maths, notifications, locale, database, cloud";
    EXPECT_EQ(icons, (std::vector<bool>(5, true))) << "every tab's icon is a built-in picture";
    EXPECT_FALSE(generatedTab) << "nothing registered, no generated tab";
    // The values are looked up through a store made after the dialog has closed. The format picked
    // as yyyy-mm-dd is stored as %Y-%m-%d.
    const wztest::FreshStore next;
    EXPECT_EQ(next.value("DateDayFormat"), "%Y-%m-%d");
    EXPECT_EQ(next.value("Backups"), "3");
    EXPECT_EQ(db->get_imagedir(), pictures);
    // One item in the scene means that the new picture took the place of the old one and was not
    // laid over it.
    EXPECT_EQ(window->get_image_view()->scene()->items().size(), 1);
    // OK has stored another date format, so the settings are pinned again for the tests that
    // follow.
    wztest::pin_date_settings();
}

TEST_F(MathsWindowPicture, CancelAfterEditsOnEveryPageChangesNoSettingAndNotTheDocument)
{
    wztest::pin_date_settings();
    // As after a load: the window has asked for its picture.
    std::string picture;
    ASSERT_EQ(db->get_current_image(picture), WZErrC_ok);
    // Saving first brings the file and the document into step. Without it a change from before the
    // dialog could make needs_save() true at the end.
    ASSERT_EQ(db->save(/*push=*/false, /*includeManual=*/false, /*validate=*/true), WZErrC_ok);
    // Geometry is left out because opening and closing a window may store its place, which is no
    // setting the user edited. Both snapshots are taken before the dialog opens.
    const std::string settings = settings_without_geometry();
    const std::string document = wztest::read_file(path);
    when_open([&](WZSettingsQt* dialog) {
        const auto& maths = page_of<MathsPreferencesQt>(dialog, 0)->form();
        maths.imageSingleField->setText(QString::fromStdString(pictures + "/x.png"));
        maths.imageDirField->setText(QString::fromStdString(pictures));
        auto* notify = page_of<WZNotifySettingsQt>(dialog, 1);
        QTest::mouseClick(notify->systemTrayCheck, Qt::LeftButton);
        const auto& locale = page_of<WZLocaleQt>(dialog, 2)->form();
        // Entry 5 is chosen because the check at the end expects format 0, so an edit that leaked
        // into the running locale would show.
        locale.dateCombo->setCurrentIndex(5);
        QTest::keyClicks(locale.currencyField, "X");
        QTest::mouseClick(locale.defaultButton, Qt::LeftButton);
        const auto& database = page_of<WZDBSettingsFormQt>(dialog, 3)->form();
        QTest::mouseClick(database.autosaveCheckbox, Qt::LeftButton);
        QTest::keyClicks(database.noteField, "mailto:x@example.com");
        QTest::mouseClick(database.sessionRadio, Qt::LeftButton);
        press(dialog, "Cancel");
    });
    window->preferences_selected();

    EXPECT_EQ(settings_without_geometry(), settings);
    // The whole text is compared, so even a save that changed a single line would be found.
    EXPECT_EQ(wztest::read_file(path), document);
    EXPECT_FALSE(db->needs_save());
    EXPECT_EQ(wzlocale()->get_format_number(), 0) << "the running locale too";
    EXPECT_EQ(wzlocale()->get_currency(), "$");
}

// One Esc closes the dialog as Cancel does, whichever page is shown and
// whichever of its controls has the focus; the page keeps its controls. A
// page is a dialog of its own kind, and took Esc for itself: it hid, and
// the tab showed an empty page.
TEST_F(MathsWindowPicture, OneEscClosesThePreferencesFromEveryControlOfEveryPage)
{
    // Esc closes the dialog, so one opening can try one control. The inner loop opens it again for
    // the next `stop` and ends when `stop` has passed the page's last control. A page with four
    // controls takes five openings.
    for (int index = 0; index < 5; ++index) {
        for (int stop = 0;; ++stop) {
            SCOPED_TRACE("page " + std::to_string(index) + ", stop " + std::to_string(stop));
            bool past = false;
            bool closed = false;
            bool emptied = false;
            std::string focused;
            when_open([&](WZSettingsQt* dialog) {
                // The tab is brought to the front before the controls are gathered, because
                // widgets on a hidden page do not count as visible.
                dialog->tabWidget->setCurrentIndex(index);
                QWidget* page = dialog->get_page(index);
                ASSERT_NE(page, nullptr);
                std::vector<QWidget*> stops;
                for (QWidget* widget : page->findChildren<QWidget*>())
                    if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
                        stops.push_back(widget);
                // The number of controls is known only while the dialog is open. The run that
                // finds none left must still close it, or preferences_selected() would not return.
                past = stop >= static_cast<int>(stops.size());
                if (past) {
                    press(dialog, "Cancel");
                    return;
                }
                QWidget* control = stops[static_cast<size_t>(stop)];
                // The name is taken before the key is sent, as the control may be gone afterwards.
                focused = control->metaObject()->className() + (" " + control->objectName().toStdString());
                control->setFocus(Qt::TabFocusReason);
                // A QPointer turns null when its object is deleted, so the dialog and the page can
                // be asked about after Esc whether they were hidden or destroyed.
                const QPointer<WZSettingsQt> open(dialog);
                const QPointer<QWidget> shown(page);
                QTest::keyClick(control, Qt::Key_Escape);
                closed = open.isNull() || !open->isVisible();
                // isHidden() is true for a widget hidden itself, not for one that is out of sight
                // because its parent closed. A page that simply went with its dialog is therefore
                // not counted as emptied.
                emptied = !shown.isNull() && shown->isHidden();
                // If Esc failed, the dialog is still running and has to be closed here so that the
                // test can go on and report it.
                if (!closed)
                    press(dialog, "Cancel");
            });
            window->preferences_selected();
            if (past) {
                // Without this check a page on which no control was found would pass untested.
                EXPECT_GT(stop, 0) << "the page has a control to focus";
                break;
            }
            EXPECT_TRUE(closed) << "Esc on " << focused;
            EXPECT_FALSE(emptied) << "the page keeps its controls after Esc on " << focused;
        }
    }
}

// Return (or the keypad's Enter) in a picture field presses the button drawn
// framed as the dialog's default, Ok, which stores the field; the page took
// the key for itself and nothing happened. Only Ok is drawn framed while a
// field has the keys.
TEST_F(MathsWindowPicture, ReturnInAPictureFieldPressesTheFramedOk)
{
    // The picture must be a real one, since OK refuses a new picture that is no image.
    write_picture(pictures + "/a.jpg", Qt::red);
    const struct
    {
        const char* name;
        bool single; // the one-picture field, else the folder's
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Return in the folder field", false, Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter in the folder field", false, Qt::Key_Enter, Qt::KeypadModifier},
        {"Return in the picture field", true, Qt::Key_Return, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = c.single ? pictures + "/a.jpg" : pictures;
        // Emptied before each case, so that the folder stored by the first cannot pass for the
        // result of the second.
        db->set_imagedir(std::string());
        std::vector<std::string> framed;
        bool closed = false;
        when_open([&](WZSettingsQt* dialog) {
            const auto& maths = page_of<MathsPreferencesQt>(dialog, 0)->form();
            QLineEdit* field = c.single ? maths.imageSingleField : maths.imageDirField;
            field->setFocus(Qt::TabFocusReason);
            field->setText(QString::fromStdString(chosen));
            // The frame may move when the focus does, so pending events are handled before the
            // buttons are looked at.
            QCoreApplication::processEvents();
            // Gathers the labels of all visible default buttons. Comparing the whole list with a
            // single "Ok" also catches a second framed button.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible() && button->isDefault())
                    framed.push_back(button->text().toStdString());
            const QPointer<WZSettingsQt> open(dialog);
            QTest::keyClick(field, c.key, c.modifiers);
            closed = open.isNull() || !open->isVisible();
            // Cancel ends the run if the key did nothing, and leaves the setting empty, so the
            // checks below fail instead of the test hanging.
            if (!closed)
                press(dialog, "Cancel");
        });
        window->preferences_selected();
        EXPECT_EQ(std::vector<std::string>{"Ok"}, framed) << "drawn framed while the field has the keys";
        EXPECT_TRUE(closed) << "the key pressed Ok";
        EXPECT_EQ(db->get_imagedir(), chosen) << "Ok stored the field";
    }
}
