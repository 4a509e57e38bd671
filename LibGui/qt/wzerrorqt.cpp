#include "LibGui/qt/wzerrorqt.h"

#include "LibCore/error/wzerror.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
QString qt_text(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}
} // namespace

int WZErrorQt::start(const WZErrDetails& details, WZErrSeverity severity, QWidget* parent)
{
    const WZErrDetails record(details);
    const QMessageBox::Icon icon = record.get_severity() >= severity ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(icon, QObject::tr("Error"), qt_text(record.get_details(WZErrAspectUser)), QMessageBox::Ok, parent);
    box.setDetailedText(qt_text(record.get_details(WZErrAspectSystem) + "\n" + record.get_location()));
    box.exec();
    // A record that reaches the threshold ends the program once the user
    // has read it; queued, so that the caller's chain unwinds first. The
    // exit code is the record's value, which the entry turns into a failure
    // status.
    if (record.get_severity() >= severity && QCoreApplication::instance() != nullptr) {
        const int value = record.get_value();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [value] { QCoreApplication::exit(value); }, Qt::QueuedConnection);
    }
    return WZErrC_ok;
}
