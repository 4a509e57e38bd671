// Catches the error dialogs that the GUI tests would open.
#pragma once

#include "LibCore/error/wzguihooks.h"
#include "LibCore/error/wzerrdetails.h"
#include "LibCore/error/wzerror.h"

#include <string>
#include <vector>

namespace guitest {

// For its life, records the user texts and locations of the error dialogs
// shown from its start instead of showing them, and whether OK on each
// would have ended the program (its record's severity reaches the threshold
// it was shown with); the installed dialog comes back at the end.
class ShownErrors
{
public:
    ShownErrors()
    {
        texts().clear();
        locations().clear();
        ends().clear();
        m_previous = wz_set_error_dialog(&ShownErrors::show);
    }
    ~ShownErrors() { wz_set_error_dialog(m_previous); }
    ShownErrors(const ShownErrors&) = delete;
    ShownErrors& operator=(const ShownErrors&) = delete;
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> s_texts;
        return s_texts;
    }
    static std::vector<std::string>& locations()
    {
        static std::vector<std::string> s_locations;
        return s_locations;
    }
    static std::vector<bool>& ends()
    {
        static std::vector<bool> s_ends;
        return s_ends;
    }

private:
    static int show(const WZErrDetails& record, WZErrSeverity severity)
    {
        texts().push_back(record.get_details(WZErrAspectUser));
        locations().push_back(record.get_location());
        ends().push_back(record.get_severity() >= severity);
        return WZErrC_ok;
    }
    WZErrorDialogFn m_previous;
};

} // namespace guitest
