// Helper process for the crash report tests: installs the handler and faults as asked.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "console/os/thread.h"
#include "framework/crash/crash.h"
#include "framework/crash/thread_start.h"
#include "framework/log/log.h"
#include "framework/task/task_pool.h"

namespace {

// Volatile operands keep the compiler from working out the division in main beforehand, so
// "divzero" really runs an integer divide.
volatile int g_zero = 0;
volatile int g_seven = 7;

#pragma GCC diagnostic ignored "-Winfinite-recursion"
// The volatile array is read after the inner call returns, so the call cannot become a loop: each
// level keeps at least 512 bytes of stack until the stack runs out.
[[gnu::noinline]] int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

// The volatile access must be performed although its value is discarded; a plain read could be
// removed and nothing would fault.
[[gnu::noinline]] void read_at(std::uintptr_t address) { (void)*reinterpret_cast<volatile int*>(address); }

// Sticks to write and _exit, which are allowed inside a signal handler. Exit code 3 lets the
// parent test tell this ending from death by signal.
void previous_handler(int) {
    const char text[] = "previous handler ran\n";
    ::write(STDERR_FILENO, text, sizeof text - 1);
    _exit(3);
}

} // namespace

int main(int argc, char** argv) {
    // These crashes are intended, so a zero limit keeps core files from being left behind.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::string scenario = argc > 1 ? argv[1] : "";
    nimbrel::log::Config config;
    config.app_name = "crash";
    if (argc > 2) config.directory = argv[2];
    nimbrel::log::init(config);
    // Has to come before install_handler, so that this handler is the one already in place when
    // the crash handler is installed.
    if (scenario == "previous") signal(SIGSEGV, &previous_handler);
    nimbrel::crash::install_handler();
    nimbrel::log::log("child", nimbrel::log::Level::warning, "about to fail: {}", scenario);

    if (scenario == "read0x10" || scenario == "previous") read_at(0x10);
    if (scenario == "divzero") std::printf("%d\n", g_seven / g_zero);
    if (scenario == "illegal") __builtin_trap();
    if (scenario == "recursion") std::printf("%d\n", recurse(0));
    if (scenario == "badsp") {
        // Stack and frame pointers that point nowhere: the report must still be written.
        asm volatile("mov $0x1000000, %%rsp\n\tmov $0x2000000, %%rbp\n\tmovq 0x10, %%rax" ::: "rax", "memory");
    }
    if (scenario == "threads") {
        std::atomic<int> ready{0};
        auto fault = [&ready] {
            nimbrel::crash::prepare_thread();
            ready.fetch_add(1);
            // Each thread spins until both have counted themselves in, which brings the two faults
            // as close together as possible.
            while (ready.load() < 2) {}
            read_at(0x20);
        };
        std::thread a(fault);
        std::thread b(fault);
        a.join();
        b.join();
    }
    if (scenario == "worker_recursion") {
        // A task worker overflows its stack: its alternate signal stack carries the report.
        std::atomic<bool> done{false};
        nimbrel::task::submit_task([&done](nimbrel::detail::TaskSignals*) { done = recurse(0) != 0; }, nullptr);
        while (!done.load()) {}
    }
    if (scenario == "console_thread_recursion") {
        // A console OS thread overflows its stack: its own set-up gave it an alternate stack.
        static OSThreadObject record;
        os_create_thread(
            &record, [](void*) -> void* { return reinterpret_cast<void*>(recurse(0)); }, nullptr, nullptr, 0, 16, 0);
        os_resume_thread(&record);
        os_join_thread(&record, nullptr);
    }
    if (scenario == "thread_start_recursion") {
        nimbrel::crash::start_jthread([] { std::printf("%d\n", recurse(0)); }).join();
    }
    // Reached when the scenario name is unknown or a fault did not happen; the normal exit then
    // fails the parent's signal check.
    std::fprintf(stderr, "no fault\n");
    return 0;
}
