#pragma once

#include <QCursor>

// Holds an override cursor (the wait cursor around long work) for the life
// of the guard; nested guards nest.
class WZSetCursorQt
{
public:
    explicit WZSetCursorQt(const QCursor& cursor);
    virtual ~WZSetCursorQt();
    WZSetCursorQt(const WZSetCursorQt&) = delete;
    WZSetCursorQt& operator=(const WZSetCursorQt&) = delete;
};
