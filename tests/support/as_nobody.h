// Runs a check in a child process without root's file-permission override, so that
// permission errors can be tested when the suite runs as root.
#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace orv::test {

// Returns the child's exit code: the check's result (0 means passed), or -1 when the
// child could not be started or did not exit normally.
inline int run_unprivileged(const std::function<int()>& check) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace orv::test
