// Fault clients, the debug console routines, the hang report and the main-stick scaling over
// the started engine library (its exception console is the debug console).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/config/layer_config.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/debug/debug_callbacks.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> g_calls;
// The debug console's used lines when each callback ran.
std::vector<int32_t> g_lines_at_call;

QUTConsole* console() { return QUTException::console(); }

// Notes each call as "argument1:argument2" together with the console's line count at that moment,
// so a test can tell what was printed before a client ran.
void record(const char* argument1, uint32_t argument2) {
    g_calls.push_back(std::string(argument1) + ":" + std::to_string(argument2));
    g_lines_at_call.push_back(console()->used_lines());
}

std::vector<std::string> console_lines() {
    std::vector<std::string> out;
    QUTConsole* c = console();
    // Line numbers start at first_line, not at 0, so the index is offset by it.
    for (int32_t i = 0; i < c->used_lines(); ++i) out.emplace_back(c->line_text(c->first_line() + i));
    return out;
}

// The reports print addresses with %08x, so expected texts use the low 32 bits of a pointer.
uint32_t low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Needs a process in which the engine isn't started yet, so it stands before the tests that call
// start_engine. The -1 means that there is no exception console to read from.
TEST(DebugConsole, RoutinesDoNothingWithoutTheReport) {
    uint32_t pressed = 7, held = 7;
    EXPECT_EQ(debug_read_exception_pad(&pressed, &held), -1);
    debug_console_printf("nothing %d\n", 1); // no console: ignored
    debug_wait_ms(0);
}

// The engine starts once per process and stays up, so each test that needs it can call this in any
// order. The memory sizes, 96 MiB and 16 MiB, must be set before QW_InitSystem runs.
void start_engine() {
    static bool started = false;
    if (started) return;
    started = true;
    orv::test::gxd::reset();
    vantor::layer_config().mainMemorySize = 96u << 20;
    vantor::layer_config().mem2Size = 16u << 20;
    QW_InitSystem();
}

TEST(FaultClients, PriorityOrderTiesAndDuplicates) {
    start_engine();
    debug_callbacks_init();
    // The list links the client objects themselves and still points to them after the test, so
    // they are static and not on the stack.
    static FaultClient a, b, c, d;
    fault_AddClient(&a, record, "a", 1, 10, 1);
    fault_AddClient(&b, record, "b", 2, 1, 1);
    fault_AddClient(&c, record, "c", 3, 10, 1);
    debug_callback_add_default(&d, record, "d", 4);
    fault_AddClient(nullptr, record, "x", 0, 5, 1);
    static FaultClient e;
    fault_AddClient(&e, nullptr, "x", 0, 5, 1);

    std::vector<FaultClient*> order;
    for (FaultClient* f = fault_client_list()->head; f != nullptr; f = f->next) order.push_back(f);
    // Higher priority comes first, and equal priorities keep the order of adding: a and c both
    // have 10, b has 1 and the default client d has 0. The two adds with a null client or a null
    // callback are refused; at priority 5 the latter would have stood between c and b.
    EXPECT_EQ(order, (std::vector<FaultClient*>{&a, &c, &b, &d}));
    EXPECT_EQ(fault_client_list()->count, 4);
    EXPECT_EQ(d.priority, 0);
    EXPECT_EQ(d.flags, 1);

    orv::test::LogCapture log;
    // Adding a listed client again changes nothing but the log: the count stays 4 and its argument
    // is still "c", not "c2".
    fault_AddClient(&c, record, "c2", 9, 0, 2);
    EXPECT_EQ(fault_client_list()->count, 4);
    EXPECT_STREQ(c.argument1, "c");
    char line[96];
    // The colour codes stay in the record as text: the log escapes the control byte.
    std::snprintf(line, sizeof line, "\\x1b[41;37mfault_AddClient: %08x は既にリスト中にある\\x1b[m", low32(&c));
    EXPECT_TRUE(log.contains(line));
}

TEST(FaultClients, PagesRunTheirClientsWithSeparatorsAndHeadings) {
    start_engine();
    debug_callbacks_init();
    static FaultClient page0, page1, quiet;
    fault_AddClient(&page0, record, "p0", 10, 5, 0x01);
    fault_AddClient(&page1, record, "p1", 11, 4, 0x02);
    // 0x0D is the page bit 0x01 plus 0x04 and 0x08, which together switch off the separator and
    // the heading.
    fault_AddClient(&quiet, record, "q", 12, 3, 0x0D); // page 0, no separator, no heading

    console()->clear();
    g_calls.clear();
    g_lines_at_call.clear();
    debug_callback_dump(0);
    // Page 0 runs the clients whose flags have bit 0x01, in priority order; p1 with 0x02 is left
    // for page 1.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p0:10", "q:12"}));
    char heading[64];
    std::snprintf(heading, sizeof heading, "CallBack (0/3) %08x %08x %08x", low32(&page0), low32(page0.argument1), 10u);
    const std::vector<std::string> expected = {std::string(45, '-'), heading};
    EXPECT_EQ(console_lines(), expected);
    // The quiet client ran with nothing printed before it.
    EXPECT_EQ(g_lines_at_call[1], g_lines_at_call[0]);

    console()->clear();
    g_calls.clear();
    debug_callback_dump(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p1:11"}));
    // The separator and the heading; the callback itself prints nothing.
    EXPECT_EQ(console_lines().size(), 2u);
}

TEST(DebugConsole, PrintsIntoTheDebugConsoleAndReadsThePad) {
    start_engine();
    console()->clear();
    debug_console_printf("value %d\n", 5);
    // The newline ends the line without counting an empty one after it.
    EXPECT_EQ(console_lines(), (std::vector<std::string>{"value 5"}));
    QUTException::instance()->set_pad(nullptr);
    uint32_t pressed = 1, held = 1;
    // With the console there but no pad set, the answer is 0, unlike the -1 given before the
    // engine starts.
    EXPECT_EQ(debug_read_exception_pad(&pressed, &held), 0);
}

TEST(HangReport, GoesToTheLog) {
    orv::test::LogCapture log;
    thread_hang_report("graph", 417);
    EXPECT_TRUE(log.contains("*** HungUp in thread 0, [graph:417] ***"));
}

TEST(PadStick, MainStickScalesBy60Over72TowardZero) {
    struct Case {
        int8_t in, out;
    };
    // The result is in * 60 / 72 with the fraction dropped: -37 gives -30.83 and so -30, while 1
    // and -1 both give 0.
    const Case cases[] = {{72, 60}, {-72, -60}, {-1, 0}, {1, 0}, {36, 30}, {-37, -30}, {0, 0}};
    for (const Case& c : cases) {
        uint8_t pad[24] = {};
        pad[2] = static_cast<uint8_t>(c.in);
        // The second axis gets the negated value, so every case tests both signs. The stick is
        // read from bytes 2 and 3, and the scaled pair goes to bytes 20 and 21.
        pad[3] = static_cast<uint8_t>(-c.in);
        auto* record = reinterpret_cast<GamePad*>(pad);
        EXPECT_EQ(gamepad_stick_x(record), c.in);
        pad_adjust_stick(record);
        EXPECT_EQ(static_cast<int8_t>(pad[20]), c.out) << int(c.in);
        EXPECT_EQ(static_cast<int8_t>(pad[21]), -c.out) << int(c.in);
        EXPECT_EQ(pad[2], static_cast<uint8_t>(c.in)); // the stick itself is kept
    }
}

} // namespace
