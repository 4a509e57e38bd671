#pragma once

#include "LibDatabase/qt/wzdbmanagerqt.h"

class MathsDB;

// The maths main window on the maths database; empty so far.
class MathsMainQt : public WZDBManagerQt
{
    Q_OBJECT

public:
    MathsMainQt(MathsDB& database, QWidget* parent);
    ~MathsMainQt() override;
    void set_defaults(bool withBase = true);

private:
    MathsDB& m_mathsDB;
};
