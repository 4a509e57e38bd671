#pragma once

#include "LibCore/error/wzerrortypes.h"

class QWidget;
class WZErrDetails;

// The error dialog that ends an error chain in the user interface.
class WZErrorQt
{
public:
    // Shows the record modally with the threshold severity; returns
    // WZErrC_ok once the dialog is closed. A record whose own severity
    // reaches the threshold then ends the event loop (queued) with the
    // record's value.
    static int start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent);
};
