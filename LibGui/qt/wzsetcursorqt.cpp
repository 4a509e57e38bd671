#include "LibGui/qt/wzsetcursorqt.h"

#include <QGuiApplication>

WZSetCursorQt::WZSetCursorQt(const QCursor& cursor)
{
    QGuiApplication::setOverrideCursor(cursor);
}

WZSetCursorQt::~WZSetCursorQt()
{
    QGuiApplication::restoreOverrideCursor();
}
