/*
 * Catches SIGINT and SIGTERM, clears the run flag, records the arrival and passes the signal on to
 * the handler installed before.
 */
#include "port/main/quit_signals.h"

#include "port/core/globals.h"

#include <atomic>
#include <csignal>

namespace hmts {

namespace {

struct sigaction g_previous_int, g_previous_term;
std::atomic<bool> g_installed{false};
std::atomic<bool> g_received{false};

extern "C" void on_quit_signal(int number, siginfo_t* info, void* context) {
    std::atomic_ref<std::int32_t>(pc_running).store(0, std::memory_order_relaxed);
    g_received.store(true, std::memory_order_relaxed);
    const struct sigaction& previous = number == SIGINT ? g_previous_int : g_previous_term;
    // SA_SIGINFO tells which of the two handler members is in use; SIG_DFL and SIG_IGN are
    // markers, not functions to call.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(number, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(number);
    }
}

} // namespace

void install_quit_signals() {
    // A second install would save on_quit_signal as its own predecessor, and a signal would then
    // make it call itself without end.
    if (g_installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_sigaction = &on_quit_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previous_int);
    sigaction(SIGTERM, &action, &g_previous_term);
}

bool quit_signal_received() { return g_received.load(std::memory_order_relaxed); }

} // namespace hmts
