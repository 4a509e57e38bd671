#pragma once

#include "LibDatabase/qt/wzdbmanagerqt.h"

class MathsDB;

// The maths main window on the maths database. So far it is the document
// window: closing it is Quit.
class MathsMainQt : public WZDBManagerQt
{
    Q_OBJECT

public:
    MathsMainQt(MathsDB& database, QWidget* parent);
    ~MathsMainQt() override;
    void set_defaults(bool withBase = true);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MathsDB& m_mathsDB;
};
