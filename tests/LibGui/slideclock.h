// The animations' own clock, moved by the test, for the widget tests.
#pragma once

#include <QAbstractAnimation>

namespace guitest {

// While one lives, every animation of the program (the panels' slides)
// moves only when the test moves this clock: a slide keeps its real length
// and stays under way, at the point the test put it, for as long as the
// test handles events. One at a time.
class SlideClock : public QAnimationDriver
{
public:
    SlideClock() { install(); }
    ~SlideClock() override { uninstall(); }
    SlideClock(const SlideClock&) = delete;
    SlideClock& operator=(const SlideClock&) = delete;

    // Moves the clock on by `msec`, and every animation under way with it.
    void move_by(qint64 msec)
    {
        m_now += msec;
        advance();
    }
    // Milliseconds since the animations last began to run.
    qint64 elapsed() const override { return m_now; }

protected:
    void start() override
    {
        m_now = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_now = 0;
};

} // namespace guitest
