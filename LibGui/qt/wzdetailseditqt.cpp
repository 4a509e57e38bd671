#include "LibGui/qt/wzdetailseditqt.h"

#include "LibCore/error/wzerrcodes.h"

int WZDetailsEditQt::start(const std::string&, const std::string&, QWidget*, const std::string&, QWidget*)
{
    return WZErrC_okCancel;
}
