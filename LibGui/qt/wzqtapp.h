#pragma once

#include <QApplication>

class WZApplicationQt;

// The program's QApplication: registers the swipe recogniser, turns the
// desktop's file-open requests into calls on the application object, and
// fits every top-level window and dialog to its screen and gives it the
// keys as it is shown.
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

protected:
    // Watches every object of the program: a window or dialog being shown
    // is fitted to its screen's free area (WZWindowQt::fit_screen), whoever
    // opens it and whatever its class, marked to draw its focus frame from
    // the start, not only after a first Tab, and given the keys, with or
    // without a window manager (unless it is shown without them on purpose
    // or a modal dialog in front holds them); the event then goes on as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WZApplicationQt* m_app;
};
