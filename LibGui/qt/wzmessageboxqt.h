#pragma once

#include "LibGui/base/wzmessagebox.h"

#include <QDialog>

#include <string>

// The modal message box.
class WZMessageBoxQt : public QDialog, public WZMessageBox
{
public:
    explicit WZMessageBoxQt(QWidget* parent = nullptr);
    ~WZMessageBoxQt() override;

    // A modal question box with two buttons given by their keys; returns
    // the key of the pressed button (the Escape button's key, or else the
    // first one not marked Default, when the box is dismissed).
    static std::string question(const std::string& title, const std::string& text, const std::string& button1,
                                const std::string& button2, QWidget* parent);
};
