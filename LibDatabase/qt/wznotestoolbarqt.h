#pragma once

#include "LibGui/qt/wzwidgetqt.h"

#include <ostream>
#include <string>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class WZDatabase;
class WZLineEditQt;

// The one-line bar over a document's quick notes: it shows the current
// note in an editable field, steps up and down through the notes, copies
// a note, sends it to a web address made from a note-link template, and
// deletes it. Every change made in the bar is announced by
// do_update_display; the host window refreshes on it.
class WZNotesToolbarQt : public WZWidgetQt
{
    Q_OBJECT

public:
    using string = std::string;

    explicit WZNotesToolbarQt(QWidget* parent = nullptr);
    ~WZNotesToolbarQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;

    // Attaches the bar to the database and deletes the notes that are
    // empty or only white space (each one undoable "Delete note").
    int initialise(WZDatabase& db);
    // Makes note n current; an index out of range changes nothing but the
    // focus, which goes to the done button in every case.
    int go_note(int n);
    int get_current_note() const { return m_current; }
    // The current note's text; "" when there is none.
    std::string get_current() const;
    WZDatabase* get_db() const { return m_db; }

    QVBoxLayout* verticalLayout;
    QFrame* mainFrame;
    QHBoxLayout* horizontalLayout;
    WZLineEditQt* noteField;
    QPushButton* downButton;
    QPushButton* upButton;
    QPushButton* doneButton;
    QPushButton* urlButton;
    QPushButton* deleteButton;

signals:
    void do_update_display();
    // The user finished with the note of this object id.
    void do_go_note(int id);

public slots:
    void add_note(QWidget* parent);
    void add_completed(string text);
    void note_changed(const QString& text);
    void note_focused();
    void enter_pressed();
    void up_pressed();
    void down_pressed();
    void done_pressed();
    void url_pressed();
    // Sends the current note to the address made from the template: the
    // note, percent-encoded, replaces every "$<Note>". Only a web address
    // that the desktop takes uses the note up (it is deleted); otherwise
    // the note stays and the log says why.
    void url_selected(string url);
    void delete_pressed();

private:
    void build_form();
    void copy_note();
    void delete_current();

    WZDatabase* m_db;
    int m_current;
};

std::ostream& operator<<(std::ostream& os, const WZNotesToolbarQt& bar);
