// The round trip through an outside editor, with stand-in editors written
// by the tests (shell scripts that note what they were given).
//   File:      named from the document and id in the cache folder, the
//              user's alone, gone afterwards; the text is written as given
//              and read back with a final line feed.
//   Failures:  a link planted at the name, a program that cannot start, a
//              file that cannot be made (its folder, a full disk): shown
//              with the cause, never ending the program, nothing handed
//              back, nothing run or written through.
//   Waiting:   an editor reading its input ends; the editor's window
//              ignores Esc, Ok and its close box meanwhile; an editor
//              destroyed meanwhile gets nothing.
#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/param/wzparamcmdline.h"
#include "LibCore/param/wzparamfile.h"
#include "LibCore/param/wzparamvalue.h"
#include "LibCore/param/wzparamvaluegroup.h"
#include "LibDatabase/qt/wzexternaleditqt.h"
#include "tests/LibDatabase/syscallfaults.h"
#include "tests/LibGui/shownerrors.h"
#include "tests/common/wztest.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// A parameter store whose "Editor" is the given command, for the life of
// the guard; an empty store follows it.
class EditorCommand
{
public:
    explicit EditorCommand(const std::string& command)
    {
        static std::string s_name = "EditTest";
        static char* s_argv[2] = {&s_name[0], nullptr};
        const std::string config = wztest::temp_dir() + "/edit.cfg";
        wztest::write_file(config, command.empty() ? "" : "Editor=" + command + "\n");
        WZParam::release_instance();
        auto* param = new WZParam(1, s_argv, s_name, "1.0", "", "", "", "", "", "");
        WZParam::register_instance(param, true);
        WZParamValueGroup form("", "Default form", "");
        form.add_value(WZParamValue(WZParam::C_ParamEditor, "The outside editor.", false, false));
        WZParamCmdLine cmdline;
        cmdline.add_help_options();
        cmdline.add_value_group(form);
        WZParamFile file(config, true);
        file.add_value_group(form);
        param->set_cmdline(cmdline);
        param->add_config_file(file);
        param->parse(nullptr);
    }
    ~EditorCommand() { WZParam::release_instance(); }
    EditorCommand(const EditorCommand&) = delete;
    EditorCommand& operator=(const EditorCommand&) = delete;
};

// A stand-in editor: notes its arguments and its file's mode and text in
// the log, runs the given shell lines (the file is "$last"), and leaves
// "ran" in its folder.
struct StandIn
{
    explicit StandIn(const std::string& lines)
        : folder(wztest::temp_dir())
        , script(folder + "/editor.sh")
        , log(folder + "/log")
    {
        wztest::write_file(script, "#!/bin/sh\n"
                                   "for last; do :; done\n"
                                   "touch '"
                                       + folder
                                       + "/ran'\n"
                                         "echo \"$@\" > '"
                                       + log
                                       + "'\n"
                                         "stat -c %a \"$last\" >> '"
                                       + log
                                       + "'\n"
                                         "cat \"$last\" >> '"
                                       + log + "'\n" + lines);
        ::chmod(script.c_str(), 0755);
    }
    bool ran() const { return ::access((folder + "/ran").c_str(), F_OK) == 0; }

    std::string folder;
    std::string script;
    std::string log;
};

const char* const C_Document = "/data/maths.zavozar";

struct Outcome
{
    int value = 0;
    std::optional<std::string> taken;
};

Outcome edit(QWidget* editor, const std::string& text, int id = 7)
{
    Outcome outcome;
    outcome.value = WZExternalEditQt::edit(editor, C_Document, id, text,
                                           [&outcome](const std::string& back) { outcome.taken = back; });
    return outcome;
}

bool exists(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

TEST(WZExternalEditQt, TheTextGoesThroughAPrivateFileThatIsGoneAfterwards)
{
    StandIn editor("");
    EditorCommand command(editor.script + " -s");
    const std::string path = WZExternalEditQt::file_path(C_Document, 7);
    EXPECT_EQ(wzapplication()->get_cache_dir() + "/maths.zavozar.editSpec.7", path);

    const Outcome outcome = edit(nullptr, "a");
    EXPECT_EQ(WZErrC_ok, outcome.value);
    ASSERT_TRUE(outcome.taken.has_value());
    EXPECT_EQ("a\n", *outcome.taken) << "the last line gets its line feed";
    EXPECT_EQ("-s " + path + "\n600\na", wztest::read_file(editor.log));
    EXPECT_FALSE(exists(path));
}

TEST(WZExternalEditQt, TheEditorsTextComesBackAsItWasWritten)
{
    const struct
    {
        const char* name;
        std::string lines;
        std::string text;
        std::string back;
    } cases[] = {
        {"the text sent is the text given, byte for byte", "", "x\r\ny\n\n", "x\r\ny\n\n"},
        {"an empty text stays empty", "", "", ""},
        {"what the editor wrote comes back", "printf 'new\\ntext' > \"$last\"\n", "old", "new\ntext\n"},
        {"an editor replacing the file by a new one", "printf 'b\\n' > \"$last.tmp\"; mv \"$last.tmp\" \"$last\"\n",
         "a", "b\n"},
        {"an editor's exit code is not looked at", "exit 3\n", "a\n", "a\n"},
        {"an editor reading its input ends", "cat > /dev/null\nprintf 'read' > \"$last\"\n", "a", "read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn editor(c.lines);
        EditorCommand command(editor.script);
        const Outcome outcome = edit(nullptr, c.text);
        EXPECT_EQ(WZErrC_ok, outcome.value);
        ASSERT_TRUE(outcome.taken.has_value());
        EXPECT_EQ(c.back, *outcome.taken);
        const std::string log = wztest::read_file(editor.log);
        EXPECT_EQ(c.text, log.substr(log.find("600\n") + 4));
    }
}

TEST(WZExternalEditQt, ALeftOverFileIsReplacedButALinkIsNeverFollowed)
{
    StandIn editor("");
    EditorCommand command(editor.script);
    const std::string path = WZExternalEditQt::file_path(C_Document, 7);
    wztest::write_file(path, "left over");
    ::chmod(path.c_str(), 0644);
    Outcome outcome = edit(nullptr, "mine");
    ASSERT_TRUE(outcome.taken.has_value());
    EXPECT_EQ("mine\n", *outcome.taken);

    const std::string target = wztest::temp_dir() + "/precious";
    wztest::write_file(target, "keep");
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    StandIn second("");
    EditorCommand again(second.script);
    guitest::ShownErrors shown;
    outcome = edit(nullptr, "mine");
    EXPECT_TRUE(iswzwarn(outcome.value));
    EXPECT_FALSE(outcome.taken.has_value());
    EXPECT_EQ((std::vector<std::string>{"Could not create the file " + path + ": a file or folder has that name."}),
              guitest::ShownErrors::texts());
    EXPECT_EQ("keep", wztest::read_file(target));
    EXPECT_FALSE(second.ran()) << "nothing runs on a file that was not made";
    ::unlink(path.c_str());
}

TEST(WZExternalEditQt, AProgramThatCannotStartIsShownAndNothingComesBack)
{
    const std::string missing = wztest::temp_dir() + "/no-editor";
    EditorCommand command(missing + " -x");
    guitest::ShownErrors shown;
    const Outcome outcome = edit(nullptr, "a");
    EXPECT_TRUE(iswzwarn(outcome.value));
    EXPECT_FALSE(outcome.taken.has_value());
    EXPECT_EQ((std::vector<std::string>{"Could not execute " + missing}), guitest::ShownErrors::texts());
    EXPECT_FALSE(exists(WZExternalEditQt::file_path(C_Document, 7)));
}

namespace {

// For its life a file stands where the cache folder is, the folder (when
// there was one) set aside: no folder can be made there.
class CacheFolderBlocked
{
public:
    CacheFolderBlocked()
        : m_folder(wzapplication()->get_cache_dir())
        , m_aside(m_folder + ".aside")
        , m_moved(::rename(m_folder.c_str(), m_aside.c_str()) == 0)
    {
        wztest::write_file(m_folder, "");
    }
    ~CacheFolderBlocked()
    {
        ::unlink(m_folder.c_str());
        if (m_moved)
            ::rename(m_aside.c_str(), m_folder.c_str());
    }
    CacheFolderBlocked(const CacheFolderBlocked&) = delete;
    CacheFolderBlocked& operator=(const CacheFolderBlocked&) = delete;

private:
    std::string m_folder;
    std::string m_aside;
    bool m_moved;
};

} // namespace

// The file the text goes through that cannot be made (its folder cannot be
// made, the disk is full as the file is made or written, the folder cannot
// be written) is told with the cause in words, and its OK never ends the
// program; nothing runs, nothing comes back, and no file is left.
TEST(WZExternalEditQt, AFileThatCannotBeMadeIsToldWithItsCauseAndNeverEndsTheProgram)
{
    const std::string path = WZExternalEditQt::file_path(C_Document, 7);
    const std::string folder = wz_dirname(path);
    const struct
    {
        const char* name;
        syscallfaults::Call call; // with error 0 nothing fails but the blocked folder
        int error;
        std::string told; // the text told, up to the cause
        const char* words;
    } rows[] = {
        {"its folder cannot be made", syscallfaults::Call::Write, 0, "Could not create " + folder + ": ", ""},
        {"the disk is full as it is made", syscallfaults::Call::CreateName, ENOSPC,
         "Could not create the file " + path + ": ", "the disk is full."},
        {"the disk is full as it is written", syscallfaults::Call::Write, ENOSPC, "Failed write of " + path + ": ",
         "the disk is full."},
        {"the folder cannot be written", syscallfaults::Call::CreateName, EACCES,
         "Could not create the file " + path + ": ", "the folder cannot be written."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StandIn editor("");
        EditorCommand command(editor.script);
        ASSERT_EQ(WZErrC_ok, wz_create_dir(folder, true));
        Outcome outcome;
        guitest::ShownErrors shown;
        {
            std::unique_ptr<CacheFolderBlocked> blocked;
            if (row.error == 0)
                blocked = std::make_unique<CacheFolderBlocked>();
            const syscallfaults::Fault fault(row.call, row.error, syscallfaults::within(folder));
            outcome = edit(nullptr, "a");
        }
        EXPECT_TRUE(iswzwarn(outcome.value));
        EXPECT_FALSE(outcome.taken.has_value());
        EXPECT_FALSE(editor.ran());
        EXPECT_FALSE(exists(path));
        ASSERT_EQ(1u, guitest::ShownErrors::texts().size());
        const std::string& told = guitest::ShownErrors::texts()[0];
        EXPECT_FALSE(guitest::ShownErrors::ends()[0]) << "OK ends the program: " << told;
        EXPECT_EQ(0u, told.find(row.told)) << told;
        EXPECT_GT(told.size(), row.told.size() + 1) << "no cause: " << told;
        EXPECT_NE(told.find(row.words, row.told.size()), std::string::npos) << told;
        get_wzerror()->clear_all();
    }
}

TEST(WZExternalEditQt, WithoutAnEditorCommandNothingHappens)
{
    EditorCommand command("");
    EXPECT_FALSE(WZExternalEditQt::available());
    const Outcome outcome = edit(nullptr, "a");
    EXPECT_EQ(WZErrC_okCancel, outcome.value);
    EXPECT_FALSE(outcome.taken.has_value());
}

TEST(WZExternalEditQt, TheWaitingEditorIgnoresEscOkAndItsCloseBox)
{
    StandIn editor("sleep 1\n");
    EditorCommand command(editor.script);
    QDialog dialog;
    auto* ok = new QPushButton("Ok", &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QTimer::singleShot(200, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::mouseClick(ok, Qt::LeftButton);
        dialog.close();
    });
    const Outcome outcome = edit(&dialog, "a");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result()) << "Ok was not taken";
    ASSERT_TRUE(outcome.taken.has_value());
    EXPECT_EQ("a\n", *outcome.taken);

    // Afterwards the window takes input again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(WZExternalEditQt, AnEditorDestroyedMeanwhileGetsNothing)
{
    StandIn editor("sleep 1\n");
    EditorCommand command(editor.script);
    QPointer<QDialog> dialog = new QDialog();
    dialog->show();
    QTimer::singleShot(200, [&] { delete dialog.data(); });
    const Outcome outcome = edit(dialog, "a");
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(WZErrC_okCancel, outcome.value);
    EXPECT_FALSE(outcome.taken.has_value());
    EXPECT_FALSE(exists(WZExternalEditQt::file_path(C_Document, 7)));
}
