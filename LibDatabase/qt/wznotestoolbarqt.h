#pragma once

#include <QToolBar>

#include <ostream>

class WZDatabase;

// The quick-notes bar of a document window. So far it attaches to the
// database, tidies its empty notes and keeps the current note; the note
// entry and its buttons come later. Every change made in the bar is
// announced by do_update_display.
class WZNotesToolbarQt : public QToolBar
{
    Q_OBJECT

public:
    explicit WZNotesToolbarQt(QWidget* parent = nullptr);
    ~WZNotesToolbarQt() override;
    void dump(std::ostream& os, int indent) const;

    // Attaches the bar to the database and deletes the notes whose text is
    // empty; returns an error value.
    int initialise(WZDatabase& db);
    // Makes note number `index` current; an index out of range is ignored.
    void go_note(int index);
    int get_current_note() const { return m_current; }
    WZDatabase* get_db() const { return m_db; }

signals:
    void do_update_display();

private:
    WZDatabase* m_db;
    int m_current;
};
