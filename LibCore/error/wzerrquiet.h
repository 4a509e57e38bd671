#pragma once

// A step that tries many things that may fail, and tells their failures its
// own way (a count and the first few) rather than one record each: while a
// quiet lives on a thread, the records raised and passed on there are
// offered to no handler as they come (the error log, standard error) and
// written to no error stream. They are pending, returned and thrown as
// ever; the step drops them (WZError::clear_since) and tells what it found.
// A chain that ends in the user interface (the delayed handlers) is told as
// ever, and so is every record of another thread. Quiets nest.
//
//   const WZErrQuiet quiet;
//   ... tries that may fail, each failure counted and dropped ...
class WZErrQuiet
{
public:
    WZErrQuiet();
    ~WZErrQuiet();
    WZErrQuiet(const WZErrQuiet&) = delete;
    WZErrQuiet& operator=(const WZErrQuiet&) = delete;

    // Whether a quiet lives on this thread.
    static bool on();
};
