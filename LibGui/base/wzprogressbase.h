#pragma once

#include <ostream>

// How a long operation reports how far it is. The base accepts every
// report and shows nothing; the progress dialog (WZProgressQt) shows it.
class WZProgressBase
{
public:
    WZProgressBase();
    WZProgressBase(const WZProgressBase& other);
    virtual ~WZProgressBase();
    WZProgressBase& operator=(const WZProgressBase& other);
    // No state: any two compare equal.
    bool operator==(const WZProgressBase& other) const;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    // One report: value within minimum to maximum, shown as it is or, with
    // percent, as a percentage of the range. WZErrC_ok to go on, or
    // WZErrC_okCancel when the user asked to stop: the caller then stops
    // where its work is whole (the reporter undoes nothing). The base
    // returns WZErrC_ok.
    virtual int update_progress(int value, int minimum, int maximum, bool percent);
};

std::ostream& operator<<(std::ostream& os, const WZProgressBase& progress);
