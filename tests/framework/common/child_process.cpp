/*
 * Starts a program with fork and execv, drains its standard output and standard error together,
 * and returns both texts with the exit code or signal. Output travels over a pipe or a
 * pseudo-terminal, errors over a pipe, and one poll loop feeds both into the result. The child is
 * reaped only after both streams have ended, so a child that fills one of them can't block while
 * the parent waits on the other.
 */
#include "framework/common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orv::test {

int open_pseudo_terminal(int* master, int* slave) { return openpty(master, slave, nullptr, nullptr, nullptr); }

ChildResult run_child(const std::vector<std::string>& argv, bool stdout_terminal, TerminalOpener open_terminal) {
    ChildResult result;
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    int term_master = -1;
    int term_slave = -1;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) return result;
    if (stdout_terminal) {
        if (open_terminal(&term_master, &term_slave) != 0) {
            result.no_terminal = std::strerror(errno);
            close(err_pipe[0]);
            close(err_pipe[1]);
            return result;
        }
        termios raw{};
        tcgetattr(term_slave, &raw);
        // Raw mode turns off output processing; without it a "\n" from the child would arrive as
        // "\r\n".
        cfmakeraw(&raw);
        tcsetattr(term_slave, TCSANOW, &raw);
    } else if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        return result;
    }

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer as the last entry.
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(stdout_terminal ? term_slave : out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        if (stdout_terminal) {
            close(term_master);
            close(term_slave);
        }
        execv(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent; a shell also
        // reports 127 for a command it can't find.
        _exit(127);
    }
    int out_fd = stdout_terminal ? term_master : out_pipe[0];
    // The parent must close its copies of the write ends, or reading would not come to an end
    // after the child exits.
    close(stdout_terminal ? term_slave : out_pipe[1]);
    close(err_pipe[1]);

    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // End of a pipe, or EIO on the terminal once the child has closed it.
                close(fds[i].fd);
                // poll skips entries with a negative descriptor and sets their revents to 0.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

} // namespace orv::test
