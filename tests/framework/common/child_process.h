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
};

// Runs argv[0] with the arguments; standard output and error are captured separately.
// With `stdout_terminal`, standard output is a raw pseudo-terminal instead of a pipe.
ChildResult run_child(const std::vector<std::string>& argv, bool stdout_terminal = false);

} // namespace orv::test
