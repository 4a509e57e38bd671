#pragma once

#include "LibGui/qt/wzdialogqt.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WZButtonBoxQt;
class WZLabelQt;

// The About box: the application's identity as the application object
// holds it (identifier, release, description, logo, build tag, date,
// copyright), and a frame about the framework's makers with links to Qt's
// own about box, to an e-mail to the contact address and to the web site.
// Each of those two links shows the application's address that it and its
// button open. The keys start on Close, framed: Return closes the box. The
// logo follows the room the box gives it, between 10 and 256 pixels.
class WZAboutBoxQt : public WZDialogQt
{
    Q_OBJECT

public:
    static constexpr int C_MinLogo = 10;
    static constexpr int C_MaxLogo = 256;

    explicit WZAboutBoxQt(QWidget* parent);
    ~WZAboutBoxQt() override;
    void set_defaults(bool withBase = true);
    void dump(std::ostream& os, int indent) const override;
    int update_display() override;
    // Close, the box's default button.
    void take_focus() override;

    static int start(QWidget* parent);

    struct Form
    {
        QVBoxLayout* verticalLayout_4;
        WZButtonBoxQt* mButtonBox;
        QFrame* mainFrame;
        QVBoxLayout* verticalLayout_2;
        QFrame* applicationFrame;
        QVBoxLayout* verticalLayout_3;
        WZLabelQt* applicationLabel;
        WZLabelQt* descriptionLabel;
        QLabel* appIcon;
        QFrame* buildFrame;
        QVBoxLayout* verticalLayout;
        QGridLayout* gridLayout;
        QLabel* buildLabel;
        WZLabelQt* buildField;
        QLabel* dateLabel;
        WZLabelQt* dateField;
        QLabel* copyrightField;
        QFrame* wazeloFrame;
        QGridLayout* gridLayout_2;
        QLabel* wazeloIcon;
        QLabel* qtLabel;
        QPushButton* emailButton;
        QLabel* emailLabel;
        QPushButton* webButton;
        QLabel* webLabel;
        WZButtonBoxQt* buttonBox;
    };
    const Form& form() const { return m_form; }

public slots:
    void aboutQt_pressed();
    void on_emailButton_pressed();
    void on_webButton_pressed();
    void close_pressed();
    void on_qtLabel_linkActivated(const QString& link);
    void on_emailLabel_linkActivated(const QString& link);
    void on_webLabel_linkActivated(const QString& link);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setup_form();
    void fit_logo();

    Form m_form;
    QPushButton* m_closeButton = nullptr;
};
