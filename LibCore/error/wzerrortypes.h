#pragma once

// How serious an error value is; the number is the value / 100000.
enum WZErrSeverity {
    WZErrSeverityLog = 0,      // a log entry, not an error
    WZErrSeverityWarnUser = 1, // a problem the user must correct
    WZErrSeverityWarning = 2,  // recorded, printed, returned
    WZErrSeverityError = 3,    // by default thrown as an exception
    WZErrSeverityFatal = 4,    // by default ends the process
    WZErrSeverityAll = 5       // only for the registry's per-severity settings
};

// Which text of an error record an operation applies to.
// Fixed to int: a number outside the list is checked by the functions
// taking an aspect, as a valid value of the type.
enum WZErrAspect : int {
    WZErrAspectSystem = 0, // what happened and where
    WZErrAspectUser = 1,   // the text meant for the user
    WZErrAspectBoth = 2
};

// What the registry does when an error of a severity is raised.
enum WZErrActions { WZErrActionAbort = 0, WZErrActionThrow = 1, WZErrActionReturn = 2 };
