/*
 * Starts a local HTTPS server as a child process and ties its lifetime to an object. The
 * constructor works in strict order: openssl writes the key and certificate, the Python script
 * starts with its stdout on a pipe, and the port it prints there is read back. Each failure it
 * detects sets error_ and returns with port_ still 0, which is what running() tests. The
 * destructor stops and reaps the child.
 */
#include "https_server/https_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace orv::fixtures {

namespace {

// Starts argv[0] (searched on PATH); stdout goes to `stdout_fd` when given, stderr to `stderr_path`.
int spawn(const std::vector<std::string>& args, int stdout_fd, const std::filesystem::path& stderr_path) {
    std::vector<char*> argv;
    // The array borrows the strings' buffers, so args must stay alive and unchanged until the
    // spawn below returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    // Appending lets openssl and the server share one log without the second erasing the first's
    // output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Blocks until the program ends; death by a signal counts as failure, just like a non-zero exit
// code.
bool run(const std::vector<std::string>& args, const std::filesystem::path& stderr_path) {
    const int pid = spawn(args, -1, stderr_path);
    if (pid < 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

} // namespace

HttpsServer::HttpsServer(const std::filesystem::path& folder, HttpsServerOptions options)
    : cert_(folder / "cert.pem"), key_(folder / "key.pem") {
    const auto log = folder / "server.log";
    if (!run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", key_.string(), "-out", cert_.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1"},
             log)) {
        error_ = "openssl could not make a certificate (see " + log.string() + ")";
        return;
    }
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that dup2 makes as
    // its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    pid_ = spawn({python(), ORV_HTTPS_SERVER_SCRIPT, "--cert", cert_.string(), "--key", key_.string(), "--max-requests",
                  std::to_string(options.max_requests), "--idle", std::to_string(options.idle_seconds)},
                 fds[1], log);
    // With the parent's write end closed, a child that dies early gives end of file below instead
    // of a full wait.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "could not start python3";
        return;
    }
    // Read "PORT <n>\n", waiting at most 20 s in all.
    std::string line;
    // 200 rounds of up to 100 ms each; output may arrive in pieces, so they are joined until a
    // newline appears.
    for (int waited = 0; waited < 200 && line.find('\n') == std::string::npos; ++waited) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[64];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (line.rfind("PORT ", 0) != 0) {
        error_ = "server did not start (see " + log.string() + ")";
        return;
    }
    // "PORT 43817\n" leaves "43817\n", and stoi stops at the newline.
    port_ = uint16_t(std::stoi(line.substr(5)));
}

HttpsServer::~HttpsServer() {
    // Also covers a child that started but never reported a port, since pid_ is set before the
    // pipe is read.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting collects the exit status, so no zombie is left behind.
        waitpid(pid_, &status, 0);
    }
}

std::string HttpsServer::url(std::string_view path) const { return "https://" + host() + std::string(path); }

std::string HttpsServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

} // namespace orv::fixtures
