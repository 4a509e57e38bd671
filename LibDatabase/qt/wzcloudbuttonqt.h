#pragma once

#include <QIcon>
#include <QPushButton>

#include <ostream>

class WZDBManagerQt;

// The small flat button of a document window that shows, by its icon, how
// the database stands with its cloud copies and pushes it to them when
// clicked. Hidden while the database has no external copy. Its states, the
// first that applies: unavailable (a grey cloud struck through), starting
// (three dots), uploading or downloading (a white arrow), not sent (an
// orange arrow up: a push is due), a copy of another device that does not
// read (a yellow "!"), in step (a green tick).
class WZCloudButtonQt : public QPushButton
{
    Q_OBJECT

public:
    WZCloudButtonQt(WZDBManagerQt* window, QWidget* parent);
    ~WZCloudButtonQt() override;
    void set_defaults(bool);
    void dump(std::ostream& os, int indent) const;

    bool get_needs_push() const { return m_needsPush; }

public slots:
    void update_state();
    void push();

private:
    WZDBManagerQt* m_window;
    bool m_needsPush;
    QIcon m_ok;
    QIcon m_push;
    QIcon m_up;
    QIcon m_down;
    QIcon m_init;
    QIcon m_off;
    QIcon m_unread;
};

std::ostream& operator<<(std::ostream& os, const WZCloudButtonQt& button);
