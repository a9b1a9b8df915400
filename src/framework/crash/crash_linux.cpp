// Fault signals, alternate stacks, unwinding and module lookup on Linux. Everything reached
// from the signal handler is async-signal-safe: no allocation, no locks of our own, raw
// descriptor writes; memory of doubtful validity is probed before it is read.
#define UNW_LOCAL_ONLY
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <libunwind.h>
#include <link.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "framework/crash/crash.h"
#include "framework/log/log.h"

namespace nimbrel::crash {
namespace {

// A signal's position here is also its index in g_previous, and kSignalCount must equal the length
// of this list.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = 4;

ModuleInfo g_own;
struct sigaction g_previous[kSignalCount];
// Claimed by the first thread that faults; g_done follows once both of its reports are written.
std::atomic<int> g_once{0};
std::atomic<int> g_done{0};
// Pipe used by readable. While it is -1, addresses count as unreadable and build ids are left out.
int g_probe[2] = {-1, -1};

// While set, a fault on this thread jumps back to capture_backtrace instead of being reported.
thread_local sigjmp_buf* t_guard = nullptr;
thread_local bool t_reporting = false;

// Whether [address, address + size) can be read, without touching it: the kernel copies it
// into a pipe and reports EFAULT for unmapped memory.
bool readable(std::uint64_t address, std::size_t size) {
    if (g_probe[1] < 0 || address == 0) return false;
    ssize_t n;
    do {
        n = ::write(g_probe[1], reinterpret_cast<const void*>(address), size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    char drain[64];
    // Emptied after each probe so the pipe does not fill up. The read end is non-blocking, so the
    // loop ends when nothing is left.
    while (::read(g_probe[0], drain, sizeof drain) > 0) {}
    // A short write means only the first part of the range could be copied, which counts as
    // unreadable.
    return static_cast<std::size_t>(n) == size;
}

std::size_t copy_text(char* out, std::size_t cap, const char* in) {
    std::size_t n = 0;
    if (in != nullptr) {
        // Keeps one byte for the terminator, so cap must be at least 1: with cap 4, "abcdef"
        // becomes "abc" and 3 is returned.
        while (n + 1 < cap && in[n] != '\0') {
            out[n] = in[n];
            ++n;
        }
    }
    out[n] = '\0';
    return n;
}

// GNU build id from the PT_NOTE segments, every header and length checked against the segment.
void read_build_id(const dl_phdr_info* info, ModuleInfo& out) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        std::uint64_t start = info->dlpi_addr + ph.p_vaddr;
        std::uint64_t size = ph.p_memsz;
        // Both ends are probed before a header is read, so an unmapped segment is skipped instead
        // of faulting inside the handler.
        if (size == 0 || !readable(start, 1) || !readable(start + size - 1, 1)) continue;
        std::uint64_t offset = 0;
        while (offset + sizeof(ElfW(Nhdr)) <= size) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(start + offset);
            // Name and descriptor are padded to four bytes: 5 becomes 8 and 4 stays 4. Widening to
            // 64 bits first keeps a size near 2^32 from wrapping to 0.
            std::uint64_t name_size = (static_cast<std::uint64_t>(note->n_namesz) + 3) & ~std::uint64_t{3};
            std::uint64_t desc_size = (static_cast<std::uint64_t>(note->n_descsz) + 3) & ~std::uint64_t{3};
            std::uint64_t body = offset + sizeof(ElfW(Nhdr));
            if (name_size > size || desc_size > size || body + name_size + desc_size > size) break;
            const char* name = reinterpret_cast<const char*>(start + body);
            // The length of 4 includes the terminating null, which memcmp checks too.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                std::uint32_t count = note->n_descsz > sizeof out.build_id ? sizeof out.build_id : note->n_descsz;
                std::memcpy(out.build_id, reinterpret_cast<const void*>(start + body + name_size), count);
                out.build_id_size = count;
                return;
            }
            offset = body + name_size + desc_size;
        }
    }
}

struct Lookup {
    std::uint64_t address;
    ModuleInfo* out;
    bool found;
};

// Callback for dl_iterate_phdr: 0 moves on to the next module, 1 ends the walk once the module
// holding the address is filled in.
int find_module(dl_phdr_info* info, std::size_t, void* data) {
    auto* lookup = static_cast<Lookup*>(data);
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    bool contains = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        std::uint64_t start = info->dlpi_addr + ph.p_vaddr;
        std::uint64_t end = start + ph.p_memsz;
        if (start < low) low = start;
        if (end > high) high = end;
        // Tested per segment and not against low and high, so an address in a gap between two
        // segments does not match.
        if (lookup->address >= start && lookup->address < end) contains = true;
    }
    if (!contains) return 0;
    ModuleInfo& out = *lookup->out;
    out = ModuleInfo{};
    // The load bias, so that module-relative addresses match the file's own addresses.
    out.base = reinterpret_cast<const void*>(info->dlpi_addr);
    // Spans the lowest start to the highest end, gaps included: segments 0x1000-0x3000 and
    // 0x5000-0x6000 give 0x5000.
    out.image_size = high > low ? high - low : 0;
    // The loader lists the main program with an empty name, so its path is taken from g_own when
    // the load bias matches.
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        copy_text(out.path, sizeof out.path, info->dlpi_name);
    } else if (lookup->address >= reinterpret_cast<std::uint64_t>(g_own.base) && g_own.path[0] != '\0' &&
               info->dlpi_addr == reinterpret_cast<std::uint64_t>(g_own.base)) {
        copy_text(out.path, sizeof out.path, g_own.path);
    }
    read_build_id(info, out);
    lookup->found = true;
    return 1;
}

// Leaves p on the first character that is not a lowercase hex digit, so the caller can check the
// separator: "2f-" yields 0x2f with p at the dash.
std::uint64_t parse_hex(const char*& p, const char* end) {
    std::uint64_t v = 0;
    while (p < end) {
        char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else {
            break;
        }
        v = (v << 4) | d;
        ++p;
    }
    return v;
}

// Start of the mapping holding `address`, from /proc/self/maps; 0 when it is not mapped.
std::uint64_t mapping_start(std::uint64_t address) {
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char line[512];
    std::size_t used = 0;
    char chunk[1024];
    std::uint64_t found = 0;
    ssize_t n;
    while (found == 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < n && found == 0; ++i) {
            if (chunk[i] != '\n') {
                // A line may be spread over several chunks, so it is gathered here. Characters
                // past the buffer are dropped, which is harmless because the address range comes
                // first.
                if (used < sizeof line) line[used++] = chunk[i];
                continue;
            }
            const char* p = line;
            const char* end = line + used;
            std::uint64_t start = parse_hex(p, end);
            if (p < end && *p == '-') {
                ++p;
                std::uint64_t stop = parse_hex(p, end);
                if (address >= start && address < stop) found = start;
            }
            used = 0;
        }
    }
    ::close(fd);
    return found;
}

void restore_previous(int index, int signal, const siginfo_t* info) {
    struct sigaction previous = g_previous[index];
    // sa_handler has a meaning only without SA_SIGINFO, hence the flag test. An ignored signal
    // gets the default action instead, so the process does not simply carry on after a fault.
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    ::sigaction(signal, &previous, nullptr);
    // A fault recurs when the instruction runs again; a signal sent by a process does not.
    if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void handle_fault(int signal, siginfo_t* info, void* context) {
    if (t_guard != nullptr) siglongjmp(*t_guard, 1); // a fault while probing for the report
    int index = 0;
    while (index < kSignalCount && kSignals[index] != signal) ++index;
    if (index == kSignalCount) return;

    int expected = 0;
    // A second fault in the reporting thread skips the wait below, since that thread would be
    // waiting for itself.
    if (t_reporting || !g_once.compare_exchange_strong(expected, 1)) {
        // One report per process. Another thread still writing it gets a little time first.
        if (!t_reporting) {
            // Up to 300 pauses of 10 ms, about three seconds in all.
            for (int i = 0; i < 300 && g_done.load() == 0; ++i) {
                timespec pause{0, 10'000'000};
                ::nanosleep(&pause, nullptr);
            }
        }
        restore_previous(index, signal, info);
        return;
    }
    t_reporting = true;

    const auto* uc = static_cast<const ucontext_t*>(context);
    // Taken from the interrupted context, because the handler itself may be running on the
    // alternate stack and classify_signal needs the faulting one.
    auto sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
    CrashInfo crash;
    SignalFault fault = classify_signal(signal, info->si_code, reinterpret_cast<std::uint64_t>(info->si_addr), sp);
    crash.code = fault.code;
    crash.has_code = true;
    crash.reason = exception_name(fault.code);
    crash.fault_address = fault.fault_address;
    crash.pc = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    crash.has_pc = true;
    crash.backtrace_count = capture_backtrace(context, crash.backtrace, max_backtrace);

    write_report(STDERR_FILENO, g_own, crash, &describe_address, nullptr);
    write_report(log::file_descriptor(), g_own, crash, &describe_address, nullptr);
    // Stored after both reports, since waiting threads go on to the previous handler, which may
    // end the process.
    g_done.store(1);
    restore_previous(index, signal, info);
}

struct AltStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~AltStack() {
        if (memory == nullptr) return;
        stack_t off{};
        // Disabled before the memory is unmapped, so a late signal is not delivered onto a stack
        // that is gone.
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, size);
    }
};
thread_local AltStack t_alt_stack;

} // namespace

const ModuleInfo& own_module() { return g_own; }

bool describe_address(std::uint64_t address, ModuleInfo& out) {
    Lookup lookup{address, &out, false};
    dl_iterate_phdr(&find_module, &lookup);
    if (lookup.found) return true;
    // Mapped memory outside the loaded modules, such as generated code, gets only a base address;
    // path, size and build id stay empty.
    std::uint64_t start = mapping_start(address);
    if (start == 0) return false;
    out = ModuleInfo{};
    out.base = reinterpret_cast<const void*>(start);
    return true;
}

std::uint32_t capture_backtrace(const void* context, std::uint64_t* out, std::uint32_t capacity) {
    if (context == nullptr || capacity == 0) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
    auto pc = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    // A zero program counter, as after a call through a null function pointer, gives an empty
    // backtrace.
    if (pc == 0) return 0;
    out[0] = pc;

    // Volatile because it changes between sigsetjmp and siglongjmp; an ordinary local would have
    // an indeterminate value after the jump.
    volatile std::uint32_t count = 1;
    ucontext_t copy;
    std::memcpy(&copy, uc, sizeof copy);
    // The unwinder reads the faulting thread's stack, which may be anything: a fault while it
    // does so ends the walk with what was found (the handler jumps back here).
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) == 0) {
        t_guard = &guard;
        unw_cursor_t cursor;
        // The flag tells libunwind that the context comes from a signal, so its address is the
        // faulting instruction and not a return address.
        if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(&copy), UNW_INIT_SIGNAL_FRAME) == 0) {
            // The first frame is already in out[0], so the cursor steps before it is read.
            while (count < capacity && unw_step(&cursor) > 0) {
                unw_word_t ip = 0;
                if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0) break;
                // Stored before count goes up, so a jump out of the walk leaves only complete
                // entries counted.
                out[count] = ip;
                count = count + 1;
            }
        }
    }
    // Reached after a normal walk and after a jump. The guard lives in this frame, so a pointer
    // left behind would send a later fault into a dead one.
    t_guard = nullptr;
    return count;
}

void prepare_thread() {
    if (t_alt_stack.memory != nullptr) return;
    std::size_t size = 256 * 1024;
    long minimum = ::sysconf(_SC_SIGSTKSZ);
    // At least 256 KiB, or four times the system minimum if larger: a minimum of 100 KiB gives 400
    // KiB. sysconf may return -1, hence the sign test.
    if (minimum > 0 && static_cast<std::size_t>(minimum) * 4 > size) size = static_cast<std::size_t>(minimum) * 4;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size);
        return;
    }
    // Recorded only once the kernel has accepted the stack, so thread_prepared and the destructor
    // never act on a failed attempt.
    t_alt_stack.memory = memory;
    t_alt_stack.size = size;
}

bool thread_prepared() { return t_alt_stack.memory != nullptr; }

void install_handler() {
    static std::atomic<bool> installed{false};
    // Runs before the installed check, so a later call from another thread still prepares that
    // thread.
    prepare_thread();
    if (installed.exchange(true)) return;

    // Must be open before read_build_id runs below, because that relies on readable.
    if (::pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0) g_probe[0] = g_probe[1] = -1;
    // readlink adds no terminator, so one byte is held back for it; on failure the path is empty.
    ssize_t n = ::readlink("/proc/self/exe", g_own.path, sizeof g_own.path - 1);
    g_own.path[n > 0 ? n : 0] = '\0';
    // The program's own module is the first one the loader lists.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            g_own.base = reinterpret_cast<const void*>(info->dlpi_addr);
            read_build_id(info, g_own);
            return 1;
        },
        nullptr);
    // No unwind cache: no locks or allocation inside the handler.
    unw_set_caching_policy(unw_local_addr_space, UNW_CACHE_NONE);

    struct sigaction action {};
    action.sa_sigaction = &handle_fault;
    // SA_ONSTACK lets the handler run after a stack overflow. SA_NODEFER leaves the signal
    // unblocked, so a fault during unwinding can enter the handler again and jump back; that is
    // also why sigsetjmp need not save the mask.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // Installed last, when the pipe, g_own and the unwinder setting that the handler uses are
    // ready.
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

} // namespace nimbrel::crash
