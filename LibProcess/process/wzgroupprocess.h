#pragma once

#include <QtCore/QProcess>

// A child process that leads a session and process group of its own, so
// that ending it ends everything it started: kill_group() signals the whole
// group, and the child has no controlling terminal, so a terminal program
// started without one fails at once instead of stopping in the background
// of the terminal the application was started from.
class WZGroupProcess : public QProcess
{
    Q_OBJECT

public:
    explicit WZGroupProcess(QObject* parent = nullptr);
    ~WZGroupProcess() override;

    // Kills the child's process group (the child and whatever it started
    // that has not left the group), then reaps the child, waiting at most
    // waitMs for it. Nothing when no child runs.
    void kill_group(int waitMs);

protected:
    void setupChildProcess() override;
};
