// SIGTERM and SIGHUP end the event loop as Quit does, so that the document
// window's end-of-loop handling runs; the process itself lives on.
#include "app/qt/mathsquitsignalsqt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

TEST(MathsQuitSignalsQt, TermAndHangUpEndTheLoopInsteadOfTheProcess)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        MathsQuitSignalsQt handler;
        ASSERT_TRUE(handler.is_installed());
        bool ended = false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &handler, [&] { ended = true; });
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QTimer::singleShot(3000, [] { QCoreApplication::exit(-1); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(ended) << "the window's end-of-loop handling is reached";
    }
    MathsQuitSignalsQt again;
    EXPECT_TRUE(again.is_installed()) << "a later instance installs itself again";
}
