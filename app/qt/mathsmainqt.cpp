#include "app/qt/mathsmainqt.h"

#include "LibCore/application/wzapplication.h"
#include "LibCore/error/wzerror.h"
#include "LibCore/error/wzpasson.h"
#include "app/maths/mathsdb.h"

#include <QCloseEvent>

MathsMainQt::MathsMainQt(MathsDB& database, QWidget* parent)
    : WZDBManagerQt(database, parent)
    , m_mathsDB(database)
{
    setObjectName("MathsMainQt");
    setWindowTitle(QString::fromUtf8(wzapplication()->get_title().c_str()));
    set_defaults(false);
}

MathsMainQt::~MathsMainQt() = default;

void MathsMainQt::set_defaults(bool)
{
}

void MathsMainQt::closeEvent(QCloseEvent* event)
{
    const int value = WZ_CATCH_VALUE(user_quit(false));
    if (wzhandle_error(value, 2) < 2 && value != WZErrC_ok) {
        // The close overlay asks first; Cancel keeps the window open.
        event->ignore();
        return;
    }
    WZMainWindowQt::closeEvent(event);
}
