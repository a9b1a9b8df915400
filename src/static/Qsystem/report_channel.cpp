#include "static/Qsystem/report_channel.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/os/system_calls.h"
#include "framework/log/log.h"

namespace {

QUTConsoleOutput* g_report_console = nullptr;
QUTConsoleOutput* g_print_console = nullptr;

// Either bit is enough: flags 1, 2 and 3 accept, 4 does not.
bool accepts(const QUTConsoleOutput* console) { return (console->output_flags() & 3) != 0; }

// Errors begin with three colons; everything else is informational.
void mirror_to_log(const char* text) {
    // Only the log's view is trimmed; the console still gets the newlines, even from a text the
    // log skips as empty.
    std::string_view line(text);
    while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.empty()) return;
    const auto level = line.starts_with(":::") ? nimbrel::log::Level::warning : nimbrel::log::Level::info;
    if (nimbrel::log::enabled(level, "game")) nimbrel::log::write(level, "game", line);
}

void deliver_report(const char* text) {
    mirror_to_log(text);
    if (g_report_console != nullptr && accepts(g_report_console)) g_report_console->print_text(text);
}

} // namespace

void qsu_vreport(const char* format, va_list args) {
    char buffer[kReportBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    deliver_report(buffer);
}

void qsu_report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    qsu_vreport(format, args);
    va_end(args);
}

// Passing the text as an argument keeps a percent sign in it from being read as a conversion.
void qsu_report_text(const char* text) { qsu_report("%s", text); }

void qsu_print(const char* format, ...) {
    char buffer[kReportBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (g_print_console == nullptr) {
        // OSReport serves only when no console is set; a console that refuses output drops the
        // print.
        OSReport("%s", buffer);
    } else if (accepts(g_print_console)) {
        g_print_console->print_text(buffer);
    }
}

void qsu_set_report_console(QUTConsoleOutput* console) { g_report_console = console; }
QUTConsoleOutput* qsu_report_console() { return g_report_console; }
void qsu_set_print_console(QUTConsoleOutput* console) { g_print_console = console; }
QUTConsoleOutput* qsu_print_console() { return g_print_console; }
