// The framework's own command-line options, added to a program's cxxopts parser as the
// group "Standard", and their evaluation into a typed record.
#pragma once

#include "framework/log/level.h"

#include <cxxopts.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::log {
struct Config;
}

namespace nimbrel::cli {

struct StandardOptionFlags {
    bool log_level = true;
    bool log_dir = true;
    bool user_dir = true;
    bool console = true;
    bool config_overrides = true;
};

struct StandardOptions {
    std::optional<log::Level> log_level;
    std::filesystem::path log_dir;
    std::filesystem::path user_dir;
    bool console = false;           // accepted everywhere; only Windows shows a console window
    std::vector<std::string> cvars; // KEY=VALUE, in command-line order
};

void add_standard_options(cxxopts::Options& options, const StandardOptionFlags& flags);
// Throws cxxopts::exceptions::parsing for an unknown level or an empty directory.
StandardOptions apply_standard_options(const cxxopts::ParseResult& result);
void apply_log_options(const StandardOptions& options, log::Config& config);

} // namespace nimbrel::cli
