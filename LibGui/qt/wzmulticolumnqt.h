#pragma once

#include <QWidget>

#include <iosfwd>

class QResizeEvent;

// A panel that lays its children out in a row while the row fits and
// stacks them in a column when it does not: it needs a column when it is
// narrower than the number of items times m_idealWidth. The caller installs
// the first layout (a QHBoxLayout or QVBoxLayout) and its items; on a
// switch the widget only exchanges the layout object, moving the items over
// in their order, and emits layout_changed. An ideal width of 0 or less, or
// no layout, switches nothing.
class WZMultiColumnQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZMultiColumnQt(QWidget* parent);
    ~WZMultiColumnQt() override;
    virtual void dump(std::ostream& os, int indent) const;

    int get_idealwidth() const { return m_idealWidth; }
    // Takes effect at the next resize or check_layout.
    void set_idealwidth(int width) { m_idealWidth = width; }
    // True while the layout is a QVBoxLayout; any other layout is a row.
    bool is_vertical() const;
    // Switches between row and column when the width asks for it.
    int check_layout();

signals:
    void layout_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_idealWidth;
};

std::ostream& operator<<(std::ostream& os, const WZMultiColumnQt& widget);
