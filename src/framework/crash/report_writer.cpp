/*
 * Turns a fault into a readable crash report written straight to a file descriptor.
 * classify_signal maps a POSIX signal to a Windows-style exception code, exception_name gives that
 * code's text, and write_report prints the build, module, reason, crash PC and backtrace. Text is
 * gathered in a Line, whose fixed buffer lives on the stack and leaves through write(), so the
 * formatting itself needs no heap. The module and symbol lookups are callbacks from the caller;
 * without them the report falls back to the program's own module and leaves out function names.
 */
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "framework/crash/crash.h"

#ifndef ORV_BUILD_VERSION
// Each of these build values must be a string literal, because write_report joins them to its own
// text by literal concatenation.
#define ORV_BUILD_VERSION "0.0.0"
#endif
#ifndef ORV_BUILD_BRANCH
#define ORV_BUILD_BRANCH "unknown"
#endif
#ifndef ORV_BUILD_REVISION
#define ORV_BUILD_REVISION "unknown"
#endif
#ifndef ORV_BUILD_DATE
#define ORV_BUILD_DATE "unknown"
#endif
#ifndef ORV_BUILD_TYPE
#define ORV_BUILD_TYPE "unknown"
#endif

namespace nimbrel::crash {

// Returns string literals, so the result needs no freeing. Codes without a case, int_overflow
// among them, get the plain "EXCEPTION".
const char* exception_name(std::uint32_t c) {
    switch (c) {
    case code::access_violation: return "EXCEPTION_ACCESS_VIOLATION";
    case code::datatype_misalignment: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case code::flt_divide_by_zero: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case code::int_divide_by_zero: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case code::illegal_instruction: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case code::stack_overflow: return "EXCEPTION_STACK_OVERFLOW";
    default: return "EXCEPTION";
    }
}

// Only access violations carry the faulting address; the other results put 0 there. A signal that
// is not handled yields code 0.
SignalFault classify_signal(int signal, int detail, std::uint64_t address, std::uint64_t sp) {
    constexpr std::uint64_t stack_window = 64 * 1024;
    switch (signal) {
    case SIGSEGV:
        // A fault within 64 KiB of the stack pointer, on either side, counts as stack overflow.
        // With sp 0x70000000, address 0x6fff8000 is inside the window, while 0x6ffe0000 is an
        // access violation. Address 0 is excluded so that a null dereference is never taken for an
        // overflow.
        if (address != 0 && address + stack_window >= sp && address <= sp + stack_window)
            return {code::stack_overflow, 0};
        return {code::access_violation, address};
    case SIGBUS:
        if (detail == BUS_ADRALN) return {code::datatype_misalignment, 0};
        return {code::access_violation, address};
    case SIGFPE:
        switch (detail) {
        case FPE_INTDIV: return {code::int_divide_by_zero, 0};
        case FPE_INTOVF: return {code::int_overflow, 0};
        case FPE_FLTDIV: return {code::flt_divide_by_zero, 0};
        case FPE_FLTOVF: return {code::flt_overflow, 0};
        case FPE_FLTUND: return {code::flt_underflow, 0};
        case FPE_FLTRES: return {code::flt_inexact_result, 0};
        default: return {code::flt_invalid_operation, 0};
        }
    case SIGILL: return {code::illegal_instruction, 0};
    default: return {0, 0};
    }
}

namespace {

// A line assembled on the stack and written with one call; no allocation anywhere.
class Line {
public:
    explicit Line(int fd) : fd_(fd) {}
    // Flushing here lets a temporary such as Line(fd).text(...) reach the descriptor at the end of
    // its statement. A named Line must leave its scope before the next one starts, or the output
    // would be out of order; hence the blocks in write_report.
    ~Line() { flush(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& text(const char* s) { return bytes(s, std::strlen(s)); }
    Line& bytes(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
        return *this;
    }
    // Pads to 13 columns so that the values line up: "Build:" gets seven spaces. A longer label is
    // not cut.
    Line& label(const char* s) {
        std::size_t n = std::strlen(s);
        text(s);
        for (; n < 13; ++n) put(' ');
        return *this;
    }
    // Digits come out lowest first and are then emitted backwards. The do-while gives zero one
    // digit, so it prints as 0x0.
    Line& hex(std::uint64_t v) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v != 0);
        put('0');
        put('x');
        while (n > 0) put(digits[--n]);
        return *this;
    }
    // Twenty digits hold the largest 64-bit value. min_digits pads with zeros on the left: dec(7,
    // 2) prints 07.
    Line& dec(std::uint64_t v, int min_digits = 1) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < min_digits; ++i) put('0');
        while (n > 0) put(digits[--n]);
        return *this;
    }
    Line& byte_hex(std::uint8_t b) {
        put("0123456789abcdef"[b >> 4]);
        put("0123456789abcdef"[b & 0xF]);
        return *this;
    }
    // A short write continues from where it stopped. After an error the rest is dropped, and used_
    // is reset in either case so that put() has room again.
    void flush() {
        const char* p = buffer_;
        std::size_t left = used_;
        while (left > 0 && fd_ >= 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n <= 0) break; // write errors are ignored
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

private:
    // Flushes first when the buffer is full, so a line longer than 512 bytes leaves in several
    // writes and is not cut off.
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    int fd_;
    char buffer_[512];
    std::size_t used_ = 0;
};

void write_build_id(Line& line, const ModuleInfo& m) {
    // The size is clamped to the array, so a build_id_size that is too large cannot cause a read
    // past it.
    std::uint32_t count = m.build_id_size > sizeof m.build_id ? sizeof m.build_id : m.build_id_size;
    if (count == 0) {
        line.text("(unavailable)");
        return;
    }
    if (count == 16) {
        // Sixteen bytes are printed in GUID layout: the first three groups are byte-swapped and -1
        // marks a dash. Bytes 00 to 0f in order print as 03020100-0504-0706-0809-0a0b0c0d0e0f. A
        // nonzero age follows in decimal after another dash.
        static const int order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
        for (int i : order) {
            if (i < 0) {
                line.text("-");
            } else {
                line.byte_hex(m.build_id[i]);
            }
        }
        if (m.age != 0) line.text("-").dec(m.age);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) line.byte_hex(m.build_id[i]);
}

// For fixed arrays that may be filled to the end without a terminator; it reads at most cap
// characters.
std::size_t bounded_length(const char* s, std::size_t cap) {
    std::size_t n = 0;
    while (n < cap && s[n] != '\0') ++n;
    return n;
}

const char* after_last_separator(const char* path, std::size_t n) {
    const char* start = path;
    for (std::size_t i = 0; i < n; ++i) {
        if (path[i] == '/' || path[i] == '\\') start = path + i + 1;
    }
    return start;
}

// Describes one code address by the module that holds it. When there is no resolver, or it finds
// nothing, the program's own module stands in.
void write_detail(Line& line, std::uint64_t address, const ModuleInfo& own, ModuleResolver modules) {
    ModuleInfo m = own;
    if (modules != nullptr) {
        ModuleInfo resolved;
        if (modules(address, resolved)) m = resolved;
    }
    std::uint64_t base = reinterpret_cast<std::uint64_t>(m.base);
    line.hex(address).text(" module_base=").hex(base);
    if (m.image_size != 0) line.text(" image_size=").hex(m.image_size);
    // The offset inside the module: address 0x401234 with base 0x400000 gives 0x1234. An address
    // below the base gives 0, since the unsigned subtraction would wrap.
    line.text(" rva=").hex(address >= base ? address - base : 0);
    line.text(" module=\"");
    std::size_t n = bounded_length(m.path, sizeof m.path);
    const char* path = m.path;
    // A module without a path is shown under the file name of the program's own module, without
    // its folders, and as "(unknown)" if that is empty too.
    if (n == 0) {
        std::size_t own_n = bounded_length(own.path, sizeof own.path);
        path = after_last_separator(own.path, own_n);
        n = own_n - static_cast<std::size_t>(path - own.path);
        if (n == 0) {
            path = "(unknown)";
            n = 9;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Quotes and backslashes are escaped so that the quoted module value can be parsed back.
        if (path[i] == '"' || path[i] == '\\') line.text("\\");
        line.bytes(&path[i], 1);
    }
    line.text("\" build_id=");
    write_build_id(line, m);
}

} // namespace

void write_report(int fd, const ModuleInfo& own, const CrashInfo& info, ModuleResolver modules,
                  SymbolResolver symbols) {
    if (fd < 0) return;
    Line(fd).text("\n==================== APPLICATION CRASHED ====================\n");
    Line(fd).label("Build:").text(ORV_BUILD_VERSION " (" ORV_BUILD_BRANCH ")\n");
    Line(fd).label("Revision:").text(ORV_BUILD_REVISION "  Date: " ORV_BUILD_DATE "  Type: " ORV_BUILD_TYPE "\n");
    Line(fd).text("Platform:    linux / x86_64\n");
    {
        Line line(fd);
        line.label("Module:");
        std::size_t n = bounded_length(own.path, sizeof own.path);
        if (n == 0) {
            line.text("(unknown)");
        } else {
            line.bytes(own.path, n);
        }
        line.text("\n");
    }
    Line(fd).label("Module base:").hex(reinterpret_cast<std::uint64_t>(own.base)).text("\n");
    {
        Line line(fd);
        line.label("Build-ID:");
        write_build_id(line, own);
        line.text("\n");
    }
    {
        Line line(fd);
        line.label("Reason:").text(info.reason != nullptr ? info.reason : "EXCEPTION");
        if (info.has_code) line.text(" (").hex(info.code).text(")");
        line.text("\n");
    }
    Line(fd).label("Fault addr:").hex(info.fault_address).text("\n");
    {
        Line line(fd);
        line.label("Crash PC:");
        if (info.has_pc) {
            write_detail(line, info.pc, own, modules);
        } else {
            line.text("(unavailable on this platform)");
        }
        line.text("\n");
    }
    Line(fd).text("Backtrace:\n");
    // Clamped to the limit so that the loop stays within max_backtrace entries whatever count the
    // caller filled in.
    std::uint32_t count = info.backtrace_count > max_backtrace ? max_backtrace : info.backtrace_count;
    for (std::uint32_t i = 0; i < count; ++i) {
        Line line(fd);
        line.text("#").dec(i, 2).text(" abs=");
        write_detail(line, info.backtrace[i], own, modules);
        if (symbols != nullptr) {
            char name[256] = {};
            std::uint64_t offset = 0;
            // The buffer starts zeroed and the resolver is told of one byte less, which leaves a
            // terminator in place. A lookup that succeeds with an empty name prints nothing.
            if (symbols(info.backtrace[i], name, sizeof name - 1, offset) && name[0] != '\0') {
                line.text(" ").bytes(name, bounded_length(name, sizeof name - 1)).text("+").hex(offset);
            }
        }
        line.text("\n");
    }
    Line(fd).text("========================================================\n");
}

} // namespace nimbrel::crash
