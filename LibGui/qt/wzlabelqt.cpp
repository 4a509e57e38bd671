#include "LibGui/qt/wzlabelqt.h"

#include "LibCore/diagnostics/wzdump.h"

#include <QApplication>
#include <QClipboard>

#include <ostream>

WZLabelQt::WZLabelQt(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
{
    set_defaults(false);
}

WZLabelQt::WZLabelQt(const std::string& text, QWidget* parent)
    : QLabel(parent, Qt::WindowFlags())
{
    set_defaults(false);
    set_text(text);
}

WZLabelQt::~WZLabelQt() = default;

void WZLabelQt::set_defaults(bool)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void WZLabelQt::dump(std::ostream& os, int indent) const
{
    WZDump d("WZLabelQt", os, indent);
}

void WZLabelQt::set_text(const std::string& text)
{
    setText(QString::fromUtf8(text.c_str()));
}

std::string WZLabelQt::get_text() const
{
    return text().toUtf8().toStdString();
}

void WZLabelQt::copy_pressed()
{
    QApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void WZLabelQt::select_all_pressed()
{
    setSelection(0, text().length());
}

std::ostream& operator<<(std::ostream& os, const WZLabelQt& label)
{
    label.dump(os, 0);
    return os;
}
