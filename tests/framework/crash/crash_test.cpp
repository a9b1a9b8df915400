/*
 * Checks the crash reporter on two levels. In-process tests hand made-up crash data and fake
 * module and symbol resolvers to the report writer, capture its text through a pipe and compare it
 * line by line, so the layout does not depend on real load addresses. Process tests start the
 * crash child with a scenario name and look at how it ended, at its standard error and, when a
 * folder is passed, at its log file. The faults need that separate process because they would
 * otherwise end the test runner itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "framework/common/child_process.h"
#include "framework/common/file_text.h"
#include "framework/crash/crash.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace nimbrel::crash;
using orv::test::run_child;
using orv::test::TempDir;

// The report is written completely before reading starts, on one thread, so it must fit into the
// pipe's buffer or write_report would block for good. The write end is closed before the loop
// because read returns 0, the end of the text, only once no writer is left.
std::string report_text(const ModuleInfo& own, const CrashInfo& info, ModuleResolver modules,
                        SymbolResolver symbols = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    write_report(fds[1], own, info, modules, symbols);
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    return out;
}

// A newline at the very end adds no empty entry, while an empty first line is kept, so indexes
// match the report's lines counted from zero.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    return lines;
}

// Gives three different answers: a full module for 0x1000 to 0x1fff, a mapping with only a base
// for 0x9000 to 0x9fff, and false for anything else. The output is reset first so nothing from an
// earlier lookup shows through.
bool fake_modules(std::uint64_t address, ModuleInfo& out) {
    out = ModuleInfo{};
    if (address >= 0x1000 && address < 0x2000) {
        out.base = reinterpret_cast<const void*>(0x1000);
        out.image_size = 0x1000;
        // The backslashes and the quote are there to be escaped: the report must print this path
        // inside quotes with both characters preceded by a backslash.
        std::strcpy(out.path, "C:\\dir\\lib\"q.so");
        for (int i = 0; i < 16; ++i) out.build_id[i] = static_cast<std::uint8_t>(i);
        out.build_id_size = 16;
        out.age = 2;
        return true;
    }
    if (address >= 0x9000 && address < 0xA000) {
        out.base = reinterpret_cast<const void*>(0x9000); // mapped, but no module
        return true;
    }
    return false;
}

// Knows one address only, so a frame elsewhere must be printed without a symbol. The offset 0x34
// is what the report appends after the name, as in do_work+0x34.
bool fake_symbols(std::uint64_t address, char* name, std::size_t capacity, std::uint64_t& offset) {
    if (address != 0x1234) return false;
    std::snprintf(name, capacity, "%s", "do_work");
    offset = 0x34;
    return true;
}

TEST(CrashReport, NamesAndSignalClassification) {
    EXPECT_STREQ(exception_name(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_STREQ(exception_name(0x80000002), "EXCEPTION_DATATYPE_MISALIGNMENT");
    EXPECT_STREQ(exception_name(0xC000008E), "EXCEPTION_FLT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(exception_name(0xC0000094), "EXCEPTION_INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(exception_name(0xC000001D), "EXCEPTION_ILLEGAL_INSTRUCTION");
    EXPECT_STREQ(exception_name(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(exception_name(0x12345678), "EXCEPTION");
    // One row pairs the signal number, its detail code, the reported address and the stack pointer
    // with the expected exception code and fault address.
    struct Case {
        int signal, detail;
        std::uint64_t address, sp;
        std::uint32_t code;
        std::uint64_t fault;
    };
    // The first two rows differ in distance from the stack pointer: 0x10 is far away and stays an
    // access violation, while 0x7fffeff8 lies 8 bytes below 0x7ffff000 and counts as a stack
    // overflow. Only access violations keep the address; the other rows expect 0 even where the
    // signal carried one.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, 0x7ffff000, code::access_violation, 0x10},
        {SIGSEGV, SEGV_ACCERR, 0x7fffeff8, 0x7ffff000, code::stack_overflow, 0},
        {SIGBUS, BUS_ADRALN, 0x1001, 0x7ffff000, code::datatype_misalignment, 0},
        {SIGBUS, BUS_ADRERR, 0x5000, 0x7ffff000, code::access_violation, 0x5000},
        {SIGFPE, FPE_INTDIV, 0x401000, 0, code::int_divide_by_zero, 0},
        {SIGFPE, FPE_FLTDIV, 0x401000, 0, code::flt_divide_by_zero, 0},
        {SIGILL, ILL_ILLOPN, 0x401000, 0, code::illegal_instruction, 0},
    };
    for (const Case& c : cases) {
        SignalFault f = classify_signal(c.signal, c.detail, c.address, c.sp);
        EXPECT_EQ(f.code, c.code) << c.signal << "/" << c.detail;
        EXPECT_EQ(f.fault_address, c.fault) << c.signal << "/" << c.detail;
    }
}

TEST(CrashReport, LayoutAddressDetailsAndBuildIds) {
    ModuleInfo own;
    own.base = reinterpret_cast<const void*>(0x400000);
    std::strcpy(own.path, "/opt/orvelan/bin/orvelan");
    const std::uint8_t id[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
    std::memcpy(own.build_id, id, sizeof id);
    own.build_id_size = sizeof id;
    CrashInfo info;
    info.code = 0xC0000005;
    info.has_code = true;
    info.reason = exception_name(info.code);
    info.fault_address = 0x10;
    info.pc = 0x1234;
    info.has_pc = true;
    info.backtrace_count = 13;
    // All 13 frames start as the known address; the next lines replace frames 1 to 3 with the
    // special cases, leaving 0 and 4 to 12 resolved.
    for (std::uint32_t i = 0; i < 13; ++i) info.backtrace[i] = 0x1234;
    info.backtrace[1] = 0x9100; // no module: own file name, no image size
    info.backtrace[2] = 0x500;  // unmapped: the program's own description, below its base
    info.backtrace[3] = 0x400010;
    auto lines = lines_of(report_text(own, info, &fake_modules, &fake_symbols));
    // Twelve lines up to "Backtrace:", thirteen frames and the closing rule make 26. This is an
    // ASSERT because the indexing below would run past the end of a shorter report.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "==================== APPLICATION CRASHED ====================");
    EXPECT_EQ(lines[2].rfind("Build:       ", 0), 0u);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("Revision:    \\S+  Date: \\S+  Type: \\S*"))) << lines[3];
    EXPECT_EQ(lines[4], "Platform:    linux / x86_64");
    EXPECT_EQ(lines[5], "Module:      /opt/orvelan/bin/orvelan");
    EXPECT_EQ(lines[6], "Module base: 0x400000");
    EXPECT_EQ(lines[7], "Build-ID:    deadbeef01");
    EXPECT_EQ(lines[8], "Reason:      EXCEPTION_ACCESS_VIOLATION (0xc0000005)");
    EXPECT_EQ(lines[9], "Fault addr:  0x10");
    // The rva is the address minus the base: 0x1234 - 0x1000 = 0x234. A 16-byte id is printed in
    // GUID form, with the first three groups byte-reversed, so bytes 00 01 02 03 become 03020100,
    // and the age 2 follows as a suffix. The 5-byte id of the program itself is plain hex instead.
    const std::string lib = "module_base=0x1000 image_size=0x1000 rva=0x234 module=\"C:\\\\dir\\\\lib\\\"q.so\" "
                            "build_id=03020100-0504-0706-0809-0a0b0c0d0e0f-2";
    EXPECT_EQ(lines[10], "Crash PC:    0x1234 " + lib);
    EXPECT_EQ(lines[11], "Backtrace:");
    EXPECT_EQ(lines[12], "#00 abs=0x1234 " + lib + " do_work+0x34");
    EXPECT_EQ(lines[13], "#01 abs=0x9100 module_base=0x9000 rva=0x100 module=\"orvelan\" build_id=(unavailable)");
    // 0x500 is below the base 0x400000, so a plain subtraction would wrap round to a huge number;
    // the rva is expected to be 0.
    EXPECT_EQ(lines[14],
              "#02 abs=0x500 module_base=0x400000 rva=0x0 module=\"/opt/orvelan/bin/orvelan\" build_id=deadbeef01");
    EXPECT_EQ(lines[15],
              "#03 abs=0x400010 module_base=0x400000 rva=0x10 module=\"/opt/orvelan/bin/orvelan\" build_id=deadbeef01");
    EXPECT_EQ(lines[19].substr(0, 8), "#07 abs=");
    EXPECT_EQ(lines[24].substr(0, 8), "#12 abs=");
    EXPECT_EQ(lines[25], std::string(56, '='));

    // No code, no pc, nothing known about the program.
    CrashInfo bare;
    // Only the reason is set, so each remaining field must show its fallback text. Both resolvers
    // are null here, which write_report has to accept.
    bare.reason = "EXCEPTION";
    lines = lines_of(report_text(ModuleInfo{}, bare, nullptr));
    EXPECT_EQ(lines[5], "Module:      (unknown)");
    EXPECT_EQ(lines[7], "Build-ID:    (unavailable)");
    EXPECT_EQ(lines[8], "Reason:      EXCEPTION");
    EXPECT_EQ(lines[9], "Fault addr:  0x0");
    EXPECT_EQ(lines[10], "Crash PC:    (unavailable on this platform)");
    EXPECT_EQ(report_text(ModuleInfo{}, bare, nullptr).find("#00"), std::string::npos);
}

// Returns the first file the iteration yields, so the folder should hold a single log; an empty
// folder gives an empty string and the searches in it then fail.
std::string read_log(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) return orv::test::read_text(e.path());
    return {};
}

// The search resumes one character after each hit, so overlapping matches would count too. The
// needle must not be empty.
std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

struct ChildCase {
    const char* scenario;
    int signal;
    const char* reason;
    const char* fault;
};

TEST(CrashReportProcess, FaultsAreReportedToStandardErrorAndLogFile) {
    // The fault strings end in a newline so that "0x10" cannot also match a longer address such as
    // 0x100. The three recursion variants after "recursion" overflow stacks of threads started in
    // different ways and must give the same report as the main thread.
    const ChildCase cases[] = {
        {"read0x10", SIGSEGV, "Reason:      EXCEPTION_ACCESS_VIOLATION (0xc0000005)", "Fault addr:  0x10\n"},
        {"divzero", SIGFPE, "Reason:      EXCEPTION_INT_DIVIDE_BY_ZERO (0xc0000094)", "Fault addr:  0x0\n"},
        {"illegal", SIGILL, "Reason:      EXCEPTION_ILLEGAL_INSTRUCTION (0xc000001d)", "Fault addr:  0x0\n"},
        {"recursion", SIGSEGV, "Reason:      EXCEPTION_STACK_OVERFLOW (0xc00000fd)", "Fault addr:  0x0\n"},
        {"worker_recursion", SIGSEGV, "Reason:      EXCEPTION_STACK_OVERFLOW (0xc00000fd)", "Fault addr:  0x0\n"},
        {"console_thread_recursion", SIGSEGV, "Reason:      EXCEPTION_STACK_OVERFLOW (0xc00000fd)",
         "Fault addr:  0x0\n"},
        {"thread_start_recursion", SIGSEGV, "Reason:      EXCEPTION_STACK_OVERFLOW (0xc00000fd)", "Fault addr:  0x0\n"},
        {"badsp", SIGSEGV, "Reason:      EXCEPTION_ACCESS_VIOLATION (0xc0000005)", "Fault addr:  0x10\n"},
    };
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        TempDir dir("crash");
        auto r = run_child({CRASH_CHILD_PATH, c.scenario, dir.path().string()});
        // After reporting, the child must still die from the original signal, so that its parent
        // sees the true cause.
        EXPECT_EQ(r.signal, c.signal) << r.err;
        // Exactly one banner: a second would mean that the handler reported the same crash again.
        EXPECT_EQ(count(r.err, "APPLICATION CRASHED"), 1u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Platform:    linux / x86_64\n"), std::string::npos);
        EXPECT_NE(r.err.find("Module:      " + std::string(CRASH_CHILD_PATH)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Crash PC:    0x"), std::string::npos);
        EXPECT_NE(r.err.find("#00 abs=0x"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(56, '=') + "\n"), std::string::npos);
        // The program's own frames carry its GNU build id (20 bytes, 40 hex digits).
        EXPECT_TRUE(std::regex_search(r.err, std::regex("module=\"[^\"]*crash_child\" build_id=[0-9a-f]{40}")))
            << r.err;

        std::string log = read_log(dir.path());
        EXPECT_NE(log.find("[WARNING | child] about to fail: " + std::string(c.scenario)), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find("#00 abs=0x"), std::string::npos) << log;
    }
}

// A runaway recursion has far more frames than a report can hold. Numbering starts at 0, so #127
// present and #128 absent means exactly 128 frames.
TEST(CrashReportProcess, DeepRecursionBacktraceIsBounded) {
    auto r = run_child({CRASH_CHILD_PATH, "recursion"});
    EXPECT_NE(r.err.find("#127 abs="), std::string::npos);
    EXPECT_EQ(r.err.find("#128 abs="), std::string::npos);
}

TEST(CrashReportProcess, BadStackPointerStillReportsThePc) {
    auto r = run_child({CRASH_CHILD_PATH, "badsp"});
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_NE(r.err.find("#00 abs=0x"), std::string::npos) << r.err;
    // With a useless frame pointer the walk cannot go beyond the first frame, which comes from the
    // saved program counter and not from the stack.
    EXPECT_EQ(r.err.find("#01 abs="), std::string::npos) << r.err;
}

TEST(CrashReportProcess, WithoutLogFileOnlyStandardError) {
    auto r = run_child({CRASH_CHILD_PATH, "read0x10"});
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_EQ(count(r.err, "APPLICATION CRASHED"), 1u);
}

// Two threads fault at nearly the same moment, yet the text may appear once only. The second half
// checks that a handler installed earlier still gets its turn and settles how the process ends.
TEST(CrashReportProcess, OneReportForSimultaneousFaultsAndPreviousHandlerDecides) {
    auto r = run_child({CRASH_CHILD_PATH, "threads"});
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_EQ(count(r.err, "APPLICATION CRASHED"), 1u) << r.err;
    EXPECT_NE(r.err.find("Fault addr:  0x20\n"), std::string::npos);

    r = run_child({CRASH_CHILD_PATH, "previous"});
    // Exit code 3 comes from the child's own earlier handler, which calls _exit, so here the
    // process does not die from the signal.
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_EQ(count(r.err, "APPLICATION CRASHED"), 1u);
    EXPECT_NE(r.err.find("previous handler ran\n"), std::string::npos);
    // The report has to come first, since the earlier handler ends the process and nothing could
    // be written after it.
    EXPECT_LT(r.err.find("APPLICATION CRASHED"), r.err.find("previous handler ran"));
}

} // namespace
