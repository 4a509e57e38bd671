// The file chooser, offscreen; the platform's dialogs are stood in for.
//   Start path: a folder is listed as it is; anything else is split into
//               its folder (up to the last separator) and name.
//   In-app:     the listing follows the filter, folders included; a picked
//               row or the folder and name field are delivered on Ok;
//               Cancel, Escape and the close control deliver nothing.
//   Platform:   the chosen path is delivered before the call returns; a
//               cancelled dialog delivers nothing; both return WZErrC_ok.
#include "LibCore/error/wzerror.h"
#include "LibGui/qt/wzbuttonboxqt.h"
#include "LibGui/qt/wzfileselectqt.h"
#include "LibGui/qt/wzlineeditqt.h"
#include "LibGui/qt/wztreewidgetqt.h"
#include "tests/LibGui/guitestapp.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the delivered paths in the text form callers use.
class PathReceiver : public QObject
{
    Q_OBJECT
public:
    using string = std::string;
    // The leading 1 is the mark Qt's SLOT() macro puts before a slot's signature. The rest must
    // match the signature moc records from the source text, which is why the class has an alias
    // named string and the slot spells its parameter that way.
    WZSlotQt slot() { return WZSlotQt(this, "1chosen(string)"); }
    // Deliveries are kept in order and never merged, so comparing the whole vector also catches a
    // path that arrives twice.
    std::vector<std::string> paths;

public slots:
    void chosen(string path) { paths.push_back(path); }
};

// Runs action on the chooser as soon as the event loop shows it.
void when_shown(std::function<void(WZFileSelectQt*)> action)
{
    // The action is copied into the callback because this function returns before the timer fires.
    // It has to be called before the chooser is opened, since opening blocks. An ASSERT in here
    // leaves only the callback, not the test.
    QTimer::singleShot(0, [action] {
        auto* chooser = qobject_cast<WZFileSelectQt*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        action(chooser);
    });
}

void press(WZFileSelectQt* chooser, const char* label)
{
    // The button is found by its label, so a wrong label fails the test instead of reaching a
    // click on null.
    QPushButton* button = chooser->form().buttonBox->find_button(label);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Reads the first column of the top-level rows in their displayed order, so comparing the result
// checks the sorting as well as the filter.
std::vector<std::string> listed(WZFileSelectQt* chooser)
{
    std::vector<std::string> names;
    for (int i = 0; i < chooser->form().fileList->topLevelItemCount(); ++i)
        names.push_back(chooser->form().fileList->topLevelItem(i)->text(0).toStdString());
    return names;
}

class FileSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::app();
        m_dir = wztest::temp_dir();
        // The names are chosen around the pattern "*.bk?", where the question mark stands for
        // exactly one character. a.bk1 and b.bk2 match, e.bk10 has one character too many, and
        // c.txt has another ending. The folder d.bk3 matches too and shows that folders pass
        // through the same filter.
        for (const char* name : {"a.bk1", "b.bk2", "c.txt", "e.bk10"})
            wztest::write_file(m_dir + "/" + name, "x");
        QDir().mkpath(QString::fromStdString(m_dir + "/d.bk3"));
    }
    void TearDown() override { WZFileSelectQt::set_platform_dialog(nullptr); }
    std::string m_dir;
};

} // namespace

TEST_F(FileSelect, AStartPathIsAFolderOrSplitIntoFolderAndName)
{
    const struct
    {
        const char* name;
        // A split folder keeps its trailing slash, while an existing folder is returned just as
        // given. A bare name gets "./", but an empty path stays empty in both parts.
        std::string start, folder, file;
    } rows[] = {
        {"an existing folder stays whole", m_dir, m_dir, ""},
        {"a file path splits after the last slash", "/home/u/notes.txt", "/home/u/", "notes.txt"},
        {"a bare name lies in the working folder", "notes-nowhere.txt", "./", "notes-nowhere.txt"},
        {"a missing folder ending in a slash keeps its path", "/no/such/folder/", "/no/such/folder/", ""},
        {"an empty path names the working folder", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string folder;
        std::string file;
        WZFileSelectQt::split_start(row.start, folder, file);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(file, row.file);
    }
}

TEST_F(FileSelect, TheFilterListsExactlyItsMatchesFoldersIncluded)
{
    PathReceiver receiver;
    std::vector<std::string> names;
    // Starts as true so that the check for false below fails if the callback never runs.
    bool nameShown = true;
    // The list and the field are read while the chooser is open, and Cancel then ends the blocking
    // call. The captured locals are still alive, because that call returns only afterwards.
    when_shown([&](WZFileSelectQt* chooser) {
        names = listed(chooser);
        nameShown = chooser->form().nameField->isVisible();
        press(chooser, "Cancel");
    });
    // The false is the folder flag, and the true after it asks for the in-app chooser. The
    // platform test passes row.directory and false in these two places.
    EXPECT_EQ(WZFileSelectQt::get_open_file("Restore Snapshot", m_dir, "*.bk?", false, true, receiver.slot(), nullptr),
              WZErrC_ok);
    EXPECT_EQ(names, (std::vector<std::string>{"a.bk1", "b.bk2", "d.bk3"}));
    EXPECT_FALSE(nameShown);
    EXPECT_TRUE(receiver.paths.empty());
}

TEST_F(FileSelect, OkDeliversThePickedRowOrTheFolderAndName)
{
    const struct
    {
        const char* name;
        bool save;
        std::string start;
        const char* pick; // a listed name to click, or null
        // The delivered path is the folder, a slash and the name. "/home/u/notes.txt" splits into
        // "/home/u/" and "notes.txt", so joining gives "/home/u//notes.txt". An existing folder
        // carries no slash of its own, and with an empty name it gives just the folder and one
        // slash.
        std::string delivered;
    } rows[] = {
        {"save keeps the split name, doubling the slash", true, "/home/u/notes.txt", nullptr, "/home/u//notes.txt"},
        {"save with an empty name gives the folder and a slash", true, m_dir, nullptr, m_dir + "/"},
        {"save takes a picked row's name into the field", true, m_dir + "/new.txt", "c.txt", m_dir + "//c.txt"},
        {"open without a pick delivers an empty path", false, m_dir, nullptr, ""},
        {"open delivers the picked file", false, m_dir, "b.bk2", m_dir + "/b.bk2"},
        {"open delivers a picked folder", false, m_dir, "d.bk3", m_dir + "/d.bk3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PathReceiver receiver;
        when_shown([&](WZFileSelectQt* chooser) {
            if (row.pick != nullptr) {
                WZTreeWidgetQt* list = chooser->form().fileList;
                const QList<QTreeWidgetItem*> found = list->findItems(row.pick, Qt::MatchExactly, 0);
                // Exactly one match is needed, because the click below uses the first entry.
                ASSERT_EQ(found.size(), 1);
                // Item views take their mouse events on the viewport, and visualItemRect() answers
                // in viewport coordinates, so the click has to go there and not to the list widget
                // itself.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                                  list->visualItemRect(found[0]).center());
            }
            press(chooser, "Ok");
        });
        const int value = row.save
                              ? WZFileSelectQt::get_save_file("Save", row.start, "", true, receiver.slot(), nullptr)
                              : WZFileSelectQt::get_open_file("Open", row.start, "", true, true, receiver.slot(),
                                                              nullptr);
        EXPECT_EQ(value, WZErrC_ok);
        // Exactly one delivery is expected in each row. For open without a pick that is a vector
        // holding one empty string, which differs from the empty vector of a cancelled chooser.
        EXPECT_EQ(receiver.paths, std::vector<std::string>{row.delivered});
    }
}

TEST_F(FileSelect, ACancelledInAppChooserDeliversNothing)
{
    const struct
    {
        const char* name;
        // The Escape row sends the key to the file list, not to the chooser, so it also shows that
        // the list does not swallow the key.
        std::function<void(WZFileSelectQt*)> cancel;
    } rows[] = {
        {"Cancel", [](WZFileSelectQt* chooser) { press(chooser, "Cancel"); }},
        {"Escape", [](WZFileSelectQt* chooser) { QTest::keyClick(chooser->form().fileList, Qt::Key_Escape); }},
        {"the close control", [](WZFileSelectQt* chooser) { chooser->close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PathReceiver receiver;
        when_shown(row.cancel);
        EXPECT_EQ(WZFileSelectQt::get_save_file("Save", m_dir + "/x.txt", "", true, receiver.slot(), nullptr),
                  WZErrC_ok);
        EXPECT_TRUE(receiver.paths.empty());
        // A chooser left open would be the active modal widget in the next row and would be taken
        // for the new one.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FileSelect, ThePlatformDialogsPathIsDeliveredBeforeTheCallReturns)
{
    const struct
    {
        const char* name;
        bool save, directory;
        // An empty answer stands for a cancelled dialog.
        QString answer;
        WZFileSelectQt::E_PlatformKind kind;
    } rows[] = {
        {"open a file", false, false, "/data/b\xc3\xa4r.wzm", WZFileSelectQt::C_PlatformOpen},
        {"choose a folder", false, true, "/data/pictures", WZFileSelectQt::C_PlatformDirectory},
        {"save a file", true, false, "/data/out.csv", WZFileSelectQt::C_PlatformSave},
        {"a cancelled dialog", false, false, "", WZFileSelectQt::C_PlatformOpen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QString> asked;
        WZFileSelectQt::E_PlatformKind kind = WZFileSelectQt::C_PlatformSave;
        WZFileSelectQt::set_platform_dialog([&](WZFileSelectQt::E_PlatformKind k, QWidget*, const QString& caption,
                                                const QString& start, const QString& filter) {
            kind = k;
            asked = {caption, start, filter};
            return row.answer;
        });
        PathReceiver receiver;
        const int value = row.save ? WZFileSelectQt::get_save_file("Export", "/data/out.csv", "*.csv", false,
                                                                   receiver.slot(), nullptr)
                                   : WZFileSelectQt::get_open_file("Open", "/data/", "*.wzm", row.directory, false,
                                                                   receiver.slot(), nullptr);
        EXPECT_EQ(value, WZErrC_ok);
        EXPECT_EQ(kind, row.kind);
        // The platform dialog gets the start path whole: "/data/out.csv" arrives unsplit, unlike
        // in the in-app chooser.
        EXPECT_EQ(asked[1], row.save ? "/data/out.csv" : "/data/");
        if (row.answer.isEmpty()) {
            EXPECT_TRUE(receiver.paths.empty());
        } else {
            // The path arrives as UTF-8 bytes. The first row's "ä" would show any other encoding,
            // since plain ASCII names look the same in most of them.
            EXPECT_EQ(receiver.paths, std::vector<std::string>{row.answer.toUtf8().toStdString()});
        }
    }
}

#include "test_wzfileselectqt.moc"
