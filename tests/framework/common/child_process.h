// Runs a helper program as a child process and captures what it writes.
#pragma once

#include <string>
#include <vector>

namespace orv::test {

struct ChildResult {
    int exit_code = -1; // -1 when the child ended by a signal
    int signal = 0;     // the terminating signal, 0 for a normal exit
    std::string out;
    std::string err;
    std::string no_terminal; // why the terminal asked for could not be opened; the child did not run
};

// Opens a pseudo-terminal pair as openpty does: 0, or -1 with errno set.
using TerminalOpener = int (*)(int* master, int* slave);
int open_pseudo_terminal(int* master, int* slave);

// Runs argv[0] with the arguments; standard output and error are captured separately.
// With `stdout_terminal`, standard output is a raw pseudo-terminal from `open_terminal`
// instead of a pipe; when none can be opened the child is not run and `no_terminal` says why.
ChildResult run_child(const std::vector<std::string>& argv, bool stdout_terminal = false,
                      TerminalOpener open_terminal = open_pseudo_terminal);

} // namespace orv::test
