#pragma once

#include <QApplication>

class WZApplicationQt;

// The program's QApplication: registers the swipe recogniser and turns the
// desktop's file-open requests into calls on the application object.
class WZQtApp : public QApplication
{
    Q_OBJECT

public:
    WZQtApp(int& argc, char** argv);
    ~WZQtApp() override;

    void set_app(WZApplicationQt* app) { m_app = app; }
    WZApplicationQt* get_app() const { return m_app; }

    // A file-open event names a file (load_file) or carries a URL
    // (url_scheme); either way it is reported as handled.
    bool event(QEvent* event) override;

private:
    WZApplicationQt* m_app;
};
