/*
 * Turns SIGINT and SIGTERM into a count and a byte in a pipe, so that an event loop can both ask
 * for a close and sleep until one comes. The handler raises `pending` and writes the pipe;
 * TakeCloseSignal reads the count and drains the pipe. The count is never lowered, so a second
 * signal gets the default action even after the first was taken.
 */
#include "host/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace platform::host {

namespace {

std::atomic<int> pending{0};
int wakePipe[2] = {-1, -1};

void OnCloseSignal(int sig)
{
    // Only async-signal-safe calls here.
    if (pending.fetch_add(1) > 0) {
        // A close was asked for already: the user insists.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    if (wakePipe[1] >= 0) {
        // write may change errno under the code that the signal interrupted.
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
        errno = saved;
    }
}

}  // namespace

void InstallCloseSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Non-blocking at both ends: the handler must not stall on a full pipe, and the drain loop
    // must end on an empty one.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeCloseSignal()
{
    static bool taken = false;
    if (taken || pending.load() == 0)
        return false;
    taken = true;
    char drain[16];
    if (wakePipe[0] >= 0)
        while (read(wakePipe[0], drain, sizeof drain) > 0) {
        }
    return true;
}

int CloseSignalDescriptor() { return wakePipe[0]; }

}  // namespace platform::host
