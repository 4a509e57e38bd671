#pragma once

#include "LibCore/error/wzerrortypes.h"

class QWidget;
class WZErrDetails;

// The error dialog that ends an error chain in the user interface.
class WZErrorQt
{
public:
    // Shows the record modally with the threshold severity; returns
    // WZErrC_ok once the dialog is closed.
    static int start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent);
};
