#include "app/qt/mathsmainqt.h"

#include "LibCore/application/wzapplication.h"
#include "app/maths/mathsdb.h"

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
