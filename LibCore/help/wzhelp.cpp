/*
 * Maps a manual section to a page path in the documentation folder and hands it, with the home
 * page's path, to an opener function kept in one slot for the whole process. set_viewer fills the
 * slot and start reads it, so an opener must be installed before start can show a page.
 */
#include "LibCore/help/wzhelp.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/diagnostics/wzdump.h"
#include "LibCore/error/wzpasson.h"
#include "LibCore/fileutils/wzfileutils.h"

#include <QUrl>

#include <ostream>

namespace {

WZHelp::ViewerFn& viewer()
{
    static WZHelp::ViewerFn open = nullptr;
    return open;
}

} // namespace

WZHelp::WZHelp() = default;

WZHelp::~WZHelp() = default;

void WZHelp::set_defaults(bool)
{
}

void WZHelp::dump(std::ostream& os, int indent) const
{
    WZDump d("WZHelp", os, indent);
}

std::ostream& operator<<(std::ostream& os, const WZHelp& help)
{
    help.dump(os, 0);
    return os;
}

WZHelp* wzhelp()
{
    if (WZHelp::get_instance() == nullptr)
        WZHelp::register_instance(new WZHelp(), true);
    return WZHelp::get_instance();
}

std::string WZHelp::get_home()
{
    // The folder ends in "/"; cleaning folds the doubled separator.
    return wz_clean_pathname(wzapplication()->get_doc_dir() + "/" + wzapplication()->get_application() + ".html", true);
}

std::string WZHelp::expand_section(const std::string& section)
{
    if (section.empty())
        return get_home();
    return wz_clean_pathname(wzapplication()->get_doc_dir() + "/" + section, true);
}

std::string WZHelp::file_url(const std::string& path)
{
    // The default form of toString leaves a blank in the path as a blank, not as "%20".
    return QUrl::fromLocalFile(QString::fromUtf8(path.c_str(), static_cast<int>(path.size())))
        .toString()
        .toUtf8()
        .toStdString();
}

int WZHelp::start(const std::string& section, QWidget* parent)
{
    const ViewerFn open = viewer();
    if (open == nullptr)
        return WZErrC_ok;
    WZ_RETURN_ON_WARN(open(expand_section(section), get_home(), parent));
    return WZErrC_ok;
}

WZHelp::ViewerFn WZHelp::set_viewer(ViewerFn open)
{
    const ViewerFn old = viewer();
    // viewer() returns a reference, so this assignment changes the slot itself; the earlier opener
    // has to be copied out first.
    viewer() = open;
    return old;
}
