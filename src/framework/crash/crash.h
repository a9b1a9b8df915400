// Last-chance report of a fault nothing else handles: written to standard error and to the
// open log file without allocating, with module-relative backtrace addresses and build ids.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nimbrel::crash {

struct ModuleInfo {
    const void* base = nullptr;
    std::uint64_t image_size = 0;
    char path[1024] = {};
    std::uint8_t build_id[64] = {};
    std::uint32_t build_id_size = 0;
    std::uint32_t age = 0;
};

inline constexpr std::uint32_t max_backtrace = 128;

struct CrashInfo {
    const char* reason = "EXCEPTION";
    std::uint32_t code = 0;
    bool has_code = false;
    std::uint64_t fault_address = 0;
    std::uint64_t pc = 0;
    bool has_pc = false;
    std::uint64_t backtrace[max_backtrace] = {};
    std::uint32_t backtrace_count = 0;
};

// Exception codes the report names.
namespace code {
inline constexpr std::uint32_t access_violation = 0xC0000005;
inline constexpr std::uint32_t datatype_misalignment = 0x80000002;
inline constexpr std::uint32_t flt_divide_by_zero = 0xC000008E;
inline constexpr std::uint32_t flt_inexact_result = 0xC000008F;
inline constexpr std::uint32_t flt_invalid_operation = 0xC0000090;
inline constexpr std::uint32_t flt_overflow = 0xC0000091;
inline constexpr std::uint32_t flt_underflow = 0xC0000093;
inline constexpr std::uint32_t int_divide_by_zero = 0xC0000094;
inline constexpr std::uint32_t int_overflow = 0xC0000095;
inline constexpr std::uint32_t illegal_instruction = 0xC000001D;
inline constexpr std::uint32_t stack_overflow = 0xC00000FD;
} // namespace code

const char* exception_name(std::uint32_t code);

// A fault signal as an exception code and fault address (only access violations carry one).
// A segmentation fault within 64 KiB of the stack pointer counts as a stack overflow.
struct SignalFault {
    std::uint32_t code;
    std::uint64_t fault_address;
};
SignalFault classify_signal(int signal, int detail, std::uint64_t address, std::uint64_t stack_pointer);

// Fills `out` for the module containing `address`; false when the address is not mapped.
using ModuleResolver = bool (*)(std::uint64_t address, ModuleInfo& out);
// Names the function containing `address`; false (or an empty name) when unknown.
using SymbolResolver = bool (*)(std::uint64_t address, char* name, std::size_t capacity, std::uint64_t& offset);

// Writes the whole report to `fd` (nothing for a negative descriptor).
void write_report(int fd, const ModuleInfo& own, const CrashInfo& info, ModuleResolver modules, SymbolResolver symbols);

// Describes the program's own module and installs the fault handlers (SEGV, BUS, FPE, ILL),
// keeping the previous ones; prepares the calling thread.
void install_handler();
// Gives the calling thread an alternate signal stack, so a stack overflow is still reported.
// Every long-lived thread the program creates calls this first; it is released at thread exit.
void prepare_thread();
// Whether `prepare_thread` gave the calling thread its alternate signal stack.
bool thread_prepared();

bool describe_address(std::uint64_t address, ModuleInfo& out);
// Backtrace from a signal context (a ucontext_t); stops at unreadable memory.
std::uint32_t capture_backtrace(const void* context, std::uint64_t* out, std::uint32_t capacity);

// The program's own module as `install_handler` found it.
const ModuleInfo& own_module();

} // namespace nimbrel::crash
