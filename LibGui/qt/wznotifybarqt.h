#pragma once

#include <QWidget>

#include <iosfwd>

class QHBoxLayout;
class QPushButton;
class WZTreeWidgetQt;

// The slim white bar of the main window that lists the current
// notifications: a warning icon, a tree one row high and a button that
// expands the tree to every row (at most half the window's height). It
// knows nothing of notifications: update_display fits it to the rows of
// its tree, and hides it when there are none.
class WZNotifyBarQt : public QWidget
{
    Q_OBJECT

public:
    explicit WZNotifyBarQt(QWidget* parent = nullptr);
    ~WZNotifyBarQt() override;
    void set_defaults(bool withBase = true);
    virtual void dump(std::ostream& os, int indent) const;

    WZTreeWidgetQt* get_tree() const { return notifyList; }
    bool is_expanded() const { return m_expanded; }

    QHBoxLayout* horizontalLayout;
    QPushButton* warningIcon;
    WZTreeWidgetQt* notifyList;
    QPushButton* expandButton;

public slots:
    void update_display();
    // Switches between one row and every row.
    void collapsed();

protected:
    // Draws the style sheet's background, and a ring round the list while
    // it has the keys.
    void paintEvent(QPaintEvent* event) override;
    // Draws the ring again as the list gains or loses the keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_expanded;
};

std::ostream& operator<<(std::ostream& os, const WZNotifyBarQt& bar);
