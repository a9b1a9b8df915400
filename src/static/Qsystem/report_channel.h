// The engine's two text channels. The report channel carries diagnostics (heap failures,
// verify messages, dumps) to the report console; the print channel carries formatted prints
// to the print console, or to OSReport without one. Every report is also written to the log,
// so diagnostics are never only on screen or dropped.
#pragma once

#include <cstdarg>
#include <cstdint>

// What the channels need of an on-screen console.
class QUTConsoleOutput {
public:
    virtual int32_t output_flags() const = 0; // bit 0 or 1: accepts channel output
    virtual void print_text(const char* text) = 0;

protected:
    ~QUTConsoleOutput() = default;
};

inline constexpr int kReportBufferSize = 256; // texts are cut to 255 characters

#if defined(__GNUC__)
#define QSU_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define QSU_PRINTF(a, b)
#endif

void qsu_report(const char* format, ...) QSU_PRINTF(1, 2);
void qsu_vreport(const char* format, va_list args);
void qsu_report_text(const char* text);
void qsu_print(const char* format, ...) QSU_PRINTF(1, 2);

void qsu_set_report_console(QUTConsoleOutput* console);
QUTConsoleOutput* qsu_report_console();
void qsu_set_print_console(QUTConsoleOutput* console);
QUTConsoleOutput* qsu_print_console();
