#include "LibDatabase/qt/wzexternaleditqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"
#include "LibCore/param/wzparam.h"
#include "LibCore/textstr/wznumber.h"
#include "LibProcess/process/wzprocess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {
// While the outside editor runs, the window of the editor that started it
// takes no input: its Ok, Cancel, Esc, shortcuts and close box would end
// the editor that the text is to go back to. Everything else (painting,
// other windows) goes on.
class InputShield : public QObject
{
public:
    explicit InputShield(QWidget* window)
        : m_window(window)
    {
        if (m_window != nullptr)
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputShield() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputShield(const InputShield&) = delete;
    InputShield& operator=(const InputShield&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
        }
        if (m_window.isNull() || !inside(watched))
            return false;
        if (event->type() == QEvent::Close)
            event->ignore();
        else if (event->type() == QEvent::ShortcutOverride)
            event->accept(); // taken here, so no shortcut fires
        return true;
    }

private:
    bool inside(const QObject* object) const
    {
        for (; object != nullptr; object = object->parent())
            if (object == m_window.data())
                return true;
        return false;
    }

    QPointer<QWidget> m_window;
};

// Deletes the file on every way out once it has been made.
class FileRemover
{
public:
    explicit FileRemover(const std::string& path)
        : m_path(path)
    {
    }
    ~FileRemover()
    {
        // A file that is already gone is no failure; any other failure to
        // delete is recorded for the log by wz_delete_file and does not
        // change what the trip returns.
        (void)WZ_CATCH_VALUE(wz_delete_file(m_path, false));
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    std::string m_path;
};

// Makes the file anew with the text: a left-over regular file of an earlier
// trip is removed first; anything else at the name (a link, a folder) makes
// the create fail, so nothing is written through it.
int create_file(const std::string& path, const std::string& text)
{
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int cause = errno;
        return wz_file_failure(WZErrC_FileCreate, WZErrSeverityWarnUser, WZ_HERE, "Could not create the file " + path,
                               cause, /*causeInDetails=*/true);
    }
    // The umask may only narrow the mode; the file is the user's alone.
    const bool written = ::fchmod(fd, 0600) == 0 && wz_write_all(fd, text);
    int cause = written ? 0 : errno;
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    if (!written || cause != 0) {
        ::unlink(path.c_str());
        return wz_file_failure(WZErrC_FileWrite, WZErrSeverityWarnUser, WZ_HERE, "Failed write of " + path, cause,
                               /*causeInDetails=*/true);
    }
    return WZErrC_ok;
}

// Reads the file back without following a link; a text whose last line
// lacks its line feed gets one.
int read_file(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return wzwarnuser(WZErrC_FileRead, WZ_HERE, "Could not read the file %s", path.c_str());
    }
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (failed) {
        text.clear();
        return wzwarnuser(WZErrC_FileRead, WZ_HERE, "Could not read the file %s", path.c_str());
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return WZErrC_ok;
}

// A failure ends the trip: shown to the user, its value returned. The
// program goes on: a cache folder that cannot be written (a full disk) is
// the user's to mend.
int stop(int value)
{
    (void)wzhandle_error(value, WZErrSeverityFatal); // told; only a fatal error ends the program
    return value;
}

} // namespace

std::string WZExternalEditQt::get_command()
{
    return wzparam()->get_value(WZParam::C_ParamEditor, 0);
}

bool WZExternalEditQt::available()
{
    return !get_command().empty();
}

std::string WZExternalEditQt::file_path(const std::string& documentPath, int id)
{
    return wzapplication()->get_cache_dir() + "/" + wz_filename(documentPath) + ".editSpec." + wz_int_to_string(id);
}

int WZExternalEditQt::edit(QWidget* editor, const std::string& documentPath, int id, const std::string& text,
                           const std::function<void(const std::string&)>& take)
{
    const std::string command = get_command();
    if (command.empty())
        return WZErrC_okCancel;
    const QPointer<QWidget> alive(editor);
    const std::string path = file_path(documentPath, id);

    int value = WZ_CATCH_VALUE(wz_create_dir(wz_dirname(path), true));
    if (iswzwarn(value))
        return stop(value);
    value = WZ_CATCH_VALUE(create_file(path, text));
    if (iswzwarn(value))
        return stop(value);
    FileRemover remover(path);

    std::string program;
    std::vector<std::string> arguments;
    WZProcess::split_commandline(command, program, arguments);
    arguments.push_back(path);
    WZProcess process(nullptr);
    // A program that reads its input (a line editor, a terminal editor
    // without a terminal) meets its end instead of waiting for ever.
    process.set_close_input(true);
    {
        InputShield shield(editor != nullptr ? editor->window() : nullptr);
        value = WZ_CATCH_VALUE(process.run(program, arguments, WZProcess::BLOCKING, false));
    }
    if (iswzwarn(value))
        return stop(value);
    // Nothing goes back to an editor that is gone, or when the wait was cut
    // short by the program's end (the child has been killed).
    if (process.get_status() == WZProcess::CANCELLED || (editor != nullptr && alive.isNull()))
        return WZErrC_okCancel;
    if (process.get_status() == WZProcess::FAILED && process.get_return_code() == -1
        && process.get_error_text() == "Could not execute " + program)
        return stop(wzwarnuser(WZErrC_ProcessStart, WZ_HERE, "Could not execute %s", program.c_str()));

    // The program's exit code is not looked at: an editor that hands the
    // file to a running instance and returns at once leaves it as it was.
    std::string result;
    value = WZ_CATCH_VALUE(read_file(path, result));
    if (iswzwarn(value))
        return stop(value);
    take(result);
    return WZErrC_ok;
}
