#pragma once

// Service managers, logouts and a terminal's Ctrl+C stop a program with SIGTERM or SIGINT. The
// standalone program treats both as a close request: it saves what it has and quits normally. A
// signal handler may do almost nothing, so it only writes a byte to a pipe whose other end the
// message thread watches; everything else happens there.

#include <functional>

namespace tessaline
{
class QuitSignals
{
public:
    /** From now on SIGTERM and SIGINT call onQuitRequest on the message thread.
        Create on the message thread, after the message loop's own start-up. On platforms without
        these signals it does nothing. */
    explicit QuitSignals (std::function<void()> onQuitRequest);

    /** Puts back the signals' earlier handling. */
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> quitRequested;
    int pipeEnds[2] { -1, -1 };
    bool installed = false;
};
} // namespace tessaline
