#include "LibGui/qt/wzerrorqt.h"

#include "LibCore/error/wzerror.h"

#include <QMessageBox>

namespace {
QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}
}

int WZErrorQt::start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent)
{
    const WZErrDetails record(details);
    const QMessageBox::Icon icon =
        record.get_severity() >= severity ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(icon, QObject::tr("Error"), qt_text(record.get_details(WZErrAspectUser)), QMessageBox::Ok,
                    parent);
    box.setDetailedText(qt_text(record.get_details(WZErrAspectSystem) + "\n" + record.get_location()));
    box.exec();
    return WZErrC_ok;
}
