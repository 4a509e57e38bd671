#pragma once

// TEMPORARY: stands in for the one durable whole-file write that is being
// added to LibCore/fileutils. Every whole-file write of the cloud services
// goes through this one call, so switching to the shared function is a
// change of this call alone; this file is then deleted.

#include "LibCore/error/wzerror.h"

#include <QSaveFile>
#include <QString>

#include <string>

// Replaces the file with the bytes, so that the path holds either the old
// or the complete new contents; WZErrC_ok, or the warning "Could not write
// the file %s".
inline int wz_temp_durable_write(const std::string& path, const std::string& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    bool ok = !path.empty() && file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        return wzwarning(WZErrC_FileWrite, wzlocation(__FILE__, __LINE__), "Could not write the file %s",
                         path.c_str());
    return WZErrC_ok;
}
