#pragma once

#include "LibGui/qt/wzsettingsformqt.h"

#include <iosfwd>
#include <string>

class MathsDB;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// The maths page of the preferences: where the main window's reward
// pictures come from, a folder it cycles through or one picture it always
// shows; with neither, the built-in pictures. The database keeps one
// setting for both (MathsDB::get_imagedir), so the page's own actions leave
// at most one of the two fields filled.
//  - the choosers only fill the fields; nothing reaches the database before
//    read_form;
//  - read_form stores the fields trimmed, a picture beating a folder. A new
//    picture that does not read as an image is refused (warn-user, nothing
//    stored): the main window could not show it.
class MathsPreferencesQt : public WZSettingsFormQt
{
    Q_OBJECT

public:
    explicit MathsPreferencesQt(QWidget* parent);
    ~MathsPreferencesQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;

    // The database whose pictures the page chooses (not owned); set before
    // the page is shown or read.
    int initialise(MathsDB* db);
    int update_display() override;
    int read_form() const override;
    // Opens the folder chooser at start (the documents folder when empty);
    // the chosen folder reaches image_dir_selected.
    int get_image_dir(const std::string& start);

    struct Form
    {
        QVBoxLayout* verticalLayout_2;
        QVBoxLayout* verticalLayout;
        QLabel* imageDirLabel;
        QHBoxLayout* horizontalLayout;
        QLineEdit* imageDirField;
        QPushButton* imageDirButton;
        QLabel* imageSingleLabel;
        QHBoxLayout* horizontalLayout_2;
        QLineEdit* imageSingleField;
        QPushButton* imageSingleButton;
    };
    const Form& form() const { return m_form; }

    // The slots name their argument type in Qt's text form "string".
    using string = std::string;

public slots:
    void on_imageDirButton_pressed();
    void image_dir_selected(string directory);
    void on_imageSingleButton_pressed();
    void image_file_selected(string fileName);

private:
    void setup_form();

    Form m_form;
    MathsDB* m_db;
};

std::ostream& operator<<(std::ostream& os, const MathsPreferencesQt& page);
