/*
 * Registers a common set of command-line options and turns the parsed result into settings. A
 * program first calls add_standard_options with flags for the options it wants, parses, and passes
 * the result to apply_standard_options; apply_log_options then lays the log settings over a log
 * configuration. Bad values are reported as cxxopts parsing exceptions, so they can be caught
 * together with the parser's own errors.
 */
#include "framework/cli/standard_options.h"

#include "framework/files/utf8_path.h"
#include "framework/log/log.h"

namespace nimbrel::cli {

namespace {

constexpr const char* kLevelHelp = "Log level: trace, debug, info, warning, error or fatal";
#ifdef _WIN32
constexpr const char* kConsoleHelp = "Show the Windows console window for logs";
#else
// Logs always go to standard output and standard error here: there is no console window to open.
constexpr const char* kConsoleHelp = "No effect on this system: logs always go to the terminal";
#endif

// An empty value, as in --log-dir=, is refused here, because an empty path later means that the
// option was not given.
std::filesystem::path path_option(const cxxopts::ParseResult& result, const std::string& name) {
    const auto& text = result[name].as<std::string>();
    if (text.empty()) throw cxxopts::exceptions::parsing("--" + name + " expects a directory path");
    return nimbrel::fs::from_utf8(text);
}

} // namespace

void add_standard_options(cxxopts::Options& options, const StandardOptionFlags& flags) {
    auto group = options.add_options("Standard");
    if (flags.log_level) group("L,log-level", kLevelHelp, cxxopts::value<std::string>());
    if (flags.log_dir) group("log-dir", "Directory to write log files to", cxxopts::value<std::string>());
    if (flags.user_dir) group("user-dir", "Directory to read and write user data from", cxxopts::value<std::string>());
    if (flags.console)
        group("console", kConsoleHelp, cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
    if (flags.config_overrides)
        group("cvar", "Override a config value for this session (repeatable)", cxxopts::value<std::string>(),
              "KEY=VALUE");
}

// An option that was not registered counts as 0, so this works whatever flags were chosen, and
// fields without an option keep their defaults.
StandardOptions apply_standard_options(const cxxopts::ParseResult& result) {
    StandardOptions out;
    if (result.count("log-level")) {
        const auto& text = result["log-level"].as<std::string>();
        out.log_level = log::parse_level(text);
        if (!out.log_level)
            throw cxxopts::exceptions::parsing("--log-level: unknown level '" + text + "' (" + kLevelHelp + ")");
    }
    if (result.count("log-dir")) out.log_dir = path_option(result, "log-dir");
    if (result.count("user-dir")) out.user_dir = path_option(result, "user-dir");
    if (result.count("console")) out.console = result["console"].as<bool>();
    // Indexing the result would give just one value, so the repeated options are collected from
    // the argument list in the order given. Each stays a whole KEY=VALUE string.
    if (result.count("cvar"))
        for (const auto& kv : result.arguments())
            if (kv.key() == "cvar") out.cvars.push_back(kv.value());
    return out;
}

// Only options that were given overwrite config, so it should hold its other values before this
// call.
void apply_log_options(const StandardOptions& options, log::Config& config) {
    if (options.log_level) config.level = *options.log_level;
    if (!options.log_dir.empty()) config.directory = options.log_dir;
}

} // namespace nimbrel::cli
