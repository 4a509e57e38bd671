#pragma once

#include "LibDate/date/wzdate.h"
#include "LibGui/base/wzinputclock.h"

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

    // Every event of the program passes here first: an input event with a
    // timestamp teaches the input clock (WZInputClock) as it reaches the
    // program, before any filter keeps it, and while it (and what it runs)
    // is handled it is the input being handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // The input being handled now, as the input clock (WZInputClock)
    // learned it when it reached the program; when no input is being
    // handled (a timer's tick, a queued call), a moment without a stamp
    // handled now.
    static WZInputClock::Moment input_moment();
    // When the moment was made, on the program's clock (WZDateUtils::unow),
    // by what the input clock knows now: two moments placed together lie
    // as far apart as their events' timestamps.
    static WZDate made(const WZInputClock::Moment& moment);

    // While it lives, the input events Qt makes of kept input handed to a
    // window again (the touch events a window makes of a touch, the click
    // made of a touch no control takes) carry `stamp`, the moment the
    // input was made, not the moment of the hand-over. Ends as it is
    // destroyed, with a key at the window or a shortcut that took it, or
    // as a loop nested under the hand-over begins its own work.
    class InputStamp
    {
    public:
        explicit InputStamp(unsigned long stamp);
        ~InputStamp();
        InputStamp(const InputStamp&) = delete;
        InputStamp& operator=(const InputStamp&) = delete;

    private:
        bool m_before;
        unsigned long m_stampBefore;
    };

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
