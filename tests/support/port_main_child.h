// Runs the port's start-up in a death-test child over the services installed before: the
// data folder and the logs go below `dir`, standard output joins standard error (which the
// parent matches), and the child exits with start-up's result. The test links orv_port_main.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "port/main/startup.h"

namespace orv::test {

[[noreturn]] inline void exit_with_port_main(const std::filesystem::path& dir) {
    const std::string user_dir = (dir / "data").string(), log_dir = (dir / "logs").string();
    const char* argv[] = {"orvelan", "--user-dir", user_dir.c_str(), "--log-dir", log_dir.c_str(), nullptr};
    std::fflush(nullptr);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::exit(vantor_main(5, const_cast<char**>(argv)));
}

} // namespace orv::test
