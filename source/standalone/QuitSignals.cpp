#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <iterator>
 #include <unistd.h>
#endif

namespace tessaline
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr int quitSignals[] { SIGTERM, SIGINT };

// The handler reads only this; it is set before the handler is installed and cleared after it is gone.
std::atomic<int> wakeWriteEnd { -1 };
struct sigaction previousActions[std::size (quitSignals)];

extern "C" void wakeMessageThread (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up the message thread has yet to read.
    [[maybe_unused]] const auto written = ::write (wakeWriteEnd.load (std::memory_order_relaxed), &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : quitRequested (std::move (onQuitRequest))
{
    if (::pipe (pipeEnds) != 0)
    {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    for (const auto fd : pipeEnds)
    {
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    }

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd)
    {
        char bytes[16];
        auto requested = false;

        while (::read (fd, bytes, sizeof bytes) > 0)
            requested = true;

        // A second signal before the first was handled asks for the same thing.
        if (requested)
            quitRequested();
    });

    wakeWriteEnd.store (pipeEnds[1], std::memory_order_relaxed);

    struct sigaction action {};
    action.sa_handler = wakeMessageThread;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previousActions[i]);

    installed = true;
}

QuitSignals::~QuitSignals()
{
    if (installed)
        for (size_t i = 0; i < std::size (quitSignals); ++i)
            ::sigaction (quitSignals[i], &previousActions[i], nullptr);

    wakeWriteEnd.store (-1, std::memory_order_relaxed);

    if (pipeEnds[0] >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
        ::close (pipeEnds[0]);
        ::close (pipeEnds[1]);
    }
}
#else
QuitSignals::QuitSignals (std::function<void()> onQuitRequest) : quitRequested (std::move (onQuitRequest)) {}
QuitSignals::~QuitSignals() = default;
#endif
} // namespace tessaline
