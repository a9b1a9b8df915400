// The exception report with a fake direct-print buffer and the recording PAD fake.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/gx/gx_render_mode.h"
#include "console/os/memory.h"
#include "console/os/time_base.h"
#include "engine_test_support.h"
#include "pad_fake.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "fake_disc.h"
#include "static/Qsystem/QException/MapFileReader.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

// VI's configuration call, recorded (the real module brings the window).
namespace {
// A copy of the last mode passed to vi_configure; the frame buffer test clears it first so that it
// sees its own call.
GXRenderMode g_configured{};
}
extern "C" void vi_configure(const GXRenderMode* mode) { g_configured = *mode; }

namespace {

class ExceptionTest : public ::testing::Test {
protected:
    // The heap comes first because the console manager is created in it. Making it the system heap
    // needs no undoing in TearDown: the ScopedHeap guard saved the earlier system heap and puts it
    // back.
    void SetUp() override {
        fake = FakePad{};
        QUTGamePad::reset_module_for_testing();
        heap_ = std::make_unique<engine_test::ScopedHeap>(1u << 20);
        QKRHeap::become_system_heap(heap_->get());
        ConsoleManager::reset_for_testing();
        ConsoleManager::create(heap_->get());
        DirectPrint::reset_for_testing();
        DirectPrint::create()->set_buffer(frame_.data(), 320, 240);
    }
    // Runs before the members are destroyed, so the exception, the consoles and direct print go
    // while heap_ and frame_ still exist.
    void TearDown() override {
        QUTException::destroy();
        ConsoleManager::reset_for_testing();
        DirectPrint::reset_for_testing();
    }
    // The console's text from the first line to the current one.
    static std::string text() {
        QUTConsole* c = QUTException::console();
        std::string all;
        // The lines form a ring, so the index wraps at lines(): with 179 lines, 178 is followed by
        // 0. The test for the end comes after the append, so the current line is included, and a
        // console with one line in use still yields it.
        for (int32_t line = c->first_line();; line = (line + 1) % int32_t(c->lines())) {
            all += c->line_text(line);
            all += '\n';
            if (line == c->current_line()) break;
        }
        return all;
    }

    std::unique_ptr<engine_test::ScopedHeap> heap_;
    std::vector<uint16_t> frame_ = std::vector<uint16_t>(320 * 240);
    std::vector<uint8_t> console_memory_ = std::vector<uint8_t>(9464);
};

TEST_F(ExceptionTest, ConsoleOf179LinesIn9464Bytes) {
    QUTConsole* c = QUTException::create_console(console_memory_.data(), 9464);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width(), 50);
    EXPECT_EQ(c->lines(), 179u);
    EXPECT_EQ(c->visible_lines(), 23);
    EXPECT_EQ(ConsoleManager::instance()->direct_console(), c);
    EXPECT_EQ(ConsoleManager::instance()->count(), 0u);
    // Null memory and a block too small for a console both give null instead of a console.
    EXPECT_EQ(QUTException::create_console(nullptr, 9464), nullptr);
    EXPECT_EQ(QUTException::create_console(console_memory_.data(), 100), nullptr);
    QUTConsole::destroy(c);
}

TEST_F(ExceptionTest, SectionsFollowTheFlags) {
    QUTException* e = QUTException::create(DirectPrint::instance());
    ASSERT_NE(e, nullptr);
    QUTException::create_console(console_memory_.data(), 9464);
    e->set_waits(0, 0);
    struct Case {
        int32_t flags;
        std::vector<const char*> present, absent;
    } cases[] = {
        {255,
         {"-- GPR\n", "-- GPRMAP\n", "-- FPR\n", " MSR:00000000H   FPSCR:00000000H" /* the tab to column 16 */,
          "-- TRACE\n"},
         {}},
        {QUTException::kGpr | QUTException::kTrace, {"-- GPR\n", "-- TRACE\n"}, {"GPRMAP", "FPR"}},
        {0, {}, {"GPR", "FPR", "TRACE"}},
    };
    for (const Case& c : cases) {
        // Without this, headings left by the previous case would satisfy this case's present list
        // or break its absent list.
        QUTException::console()->clear();
        e->set_sections(c.flags);
        // The context line, the DSISR and DAR line and the closing rule are expected whatever the
        // flags, even 0. Kind 2 is the one named DSI, and the last two arguments come out as eight
        // hex digits, 0x1234 as 00001234H.
        e->write_sections(2, reinterpret_cast<void*>(uintptr_t(0x80123456u)), 0x1234, 0xABCD);
        const std::string t = text();
        EXPECT_NE(t.find("CONTEXT:80123456H  (DSI EXCEPTION)\n"), std::string::npos) << t;
        EXPECT_NE(t.find("DSISR:  00001234H   DAR: 0000ABCDH\n"), std::string::npos);
        for (const char* s : c.present) EXPECT_NE(t.find(s), std::string::npos) << c.flags << " " << s;
        for (const char* s : c.absent) EXPECT_EQ(t.find(s), std::string::npos) << c.flags << " " << s;
        EXPECT_NE(t.find("--------------------------------\n"), std::string::npos);
    }
    // The report is drawn into the frame buffer.
    size_t set = 0;
    // Adds 1 for each pixel equal to the set value, so any drawn text makes the count positive.
    for (uint16_t p : frame_) set += p == kDirectPixelSet;
    EXPECT_GT(set, 0u);
    EXPECT_STREQ(QUTException::kind_name(15), "PROTECTION");
    EXPECT_STREQ(QUTException::kind_name(11), "PERFORMACE MONITOR");
}

TEST_F(ExceptionTest, MapNamesAndPads) {
    QUTException* e = QUTException::create(DirectPrint::instance());
    const uint32_t before = QUTException::map_file_count();
    // An array of its own, so its address differs from the literal's and only a comparison of the
    // text can find the duplicate.
    static char again[] = "/static.map";
    QUTException::set_map_file("/static.map");
    QUTException::set_map_file(again); // equal text: kept once
    // The list outlives a single test. In a fresh process it goes from 0 to 1; if another test has
    // already registered the path, it stays as it was.
    EXPECT_EQ(QUTException::map_file_count(), before + (before == 0 ? 1u : 0u));

    // No pad: false at once, without reading or waiting.
    uint32_t pressed = 1, held = 1;
    const int64_t start = os_get_time();
    EXPECT_FALSE(e->read_pad(&pressed, &held));
    // 2025000 ticks are 50 ms at 40.5 million ticks a second, so staying below shows that the wait
    // was skipped.
    EXPECT_LT(os_get_time() - start, 2025000);
    EXPECT_EQ(fake.reads, 0u);

    // From here the ports are read together and their words combined: 0x0100 from port 1 and
    // 0x0008 from port 2 give 0x0108.
    e->set_pad_all();
    fake.next[1].buttons = 0x0100;
    fake.next[2].buttons = 0x0008;
    ASSERT_TRUE(e->read_pad(&pressed, &held));
    EXPECT_GE(os_get_time() - start, 2025000); // waited 50 ms first
    EXPECT_EQ(pressed, 0x0108u);
    EXPECT_EQ(held, 0x0108u);

    // One pad object of its own: its words alone.
    QUTGamePad own(2);
    // Port 1 still has 0x0100 set in the fake, so a result of exactly 0x0200 shows that only this
    // pad's port counts.
    e->set_pad(&own);
    fake.next[2].buttons = 0x0200;
    ASSERT_TRUE(e->read_pad(&pressed, &held));
    EXPECT_EQ(pressed, 0x0200u);
    EXPECT_EQ(held, 0x0200u);
}

TEST_F(ExceptionTest, ResetHoldCarriesOverTheTemporaryPads) {
    QUTException* e = QUTException::create(DirectPrint::instance());
    e->set_pad_all();
    // The hold is timed by the fake's clock, so the test moves time forward itself and need not
    // wait.
    QUTGamePad::set_clock([] { return fake.time; });
    fake.next[1].buttons = kPadResetCombination;
    fake.time = 100;
    uint32_t pressed = 0, held = 0;
    ASSERT_TRUE(e->read_pad(&pressed, &held));
    // The first read with the combination down only starts the hold at time 100.
    EXPECT_FALSE(QUTGamePad::reset_triggered());
    // Each read makes new pad objects; the held time is kept for them.
    fake.time = 100 + kPadResetHoldTicks;
    // Exactly kPadResetHoldTicks have passed since the first read, so reaching the limit is
    // enough. The start time must be kept outside the pad objects, or this read would start the
    // hold again.
    ASSERT_TRUE(e->read_pad(&pressed, &held));
    EXPECT_TRUE(QUTGamePad::reset_triggered());
    EXPECT_EQ(QUTGamePad::reset_port(), 1);
    // The clock is static and would otherwise stay in place after this test.
    QUTGamePad::set_clock(nullptr);
}

// A synthetic symbol map: three sections, symbol lines in the map's columns.
constexpr const char* kMap = ".init section layout\n"
                             "  Starting        Virtual\n"
                             "  00000000 000128 80003100  4 __start \tInit.o\n"
                             ".text section layout\n"
                             "  00000000 000040 80005000  4 main\tmain.o\n"
                             "  00000040 0000A0 80005040  4 do_thing   \t helper.o   \n"
                             ".data section layout\n"
                             "  00000000 000010 80100000  4 table\tdata.o\n";

TEST_F(ExceptionTest, MapLookup) {
    std::string text = kMap;
    // The disc port is installed only while this guard lives, so it must span the lookups and the
    // reader below.
    engine_test::ScopedDisc disc(engine_test::disc_with({{"/static.map", {text.begin(), text.end()}, std::nullopt}}));
    struct Case {
        uint32_t address;
        int32_t section;
        const char* want; // null: not found
    } cases[] = {
        {0x80005050, -1, "  [80005050]: .text [80005040: A0H]\n  do_thing helper.o\n"},
        {0x80005050, 1, "  [80005050]: .text [80005040: A0H]\n  do_thing helper.o\n"},
        {0x80005000, 1, "  [80005000]: .text [80005000: 40H]\n  main main.o\n"},
        {0x80005050, 0, nullptr}, // leaving .init without a match ends the search
        {0x80005050, 2, nullptr},
        {0x80100008, -1, "  [80100008]: .data [80100000: 10H]\n  table data.o\n"},
        {0x800050E0, -1, nullptr}, // just past do_thing
    };
    // Section numbers count from 0 in map order, with -1 for a search of all of them. do_thing
    // covers 0x80005040 up to but not including 0x80005040 + 0xA0 = 0x800050E0, which is why
    // 0x80005050 is found and 0x800050E0 is not.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(map_file_lookup("/static.map", c.address, c.section, false, &out), c.want != nullptr)
            << std::hex << c.address << " " << c.section;
        // A failed lookup must leave the output empty.
        EXPECT_EQ(out, c.want != nullptr ? c.want : "") << std::hex << c.address;
    }
    std::string out;
    EXPECT_TRUE(map_file_lookup("/static.map", 0x80003100, -1, true, &out));
    // rfind with position 0 can match only at the start, so this checks the prefix, including the
    // newline that the true argument puts in front.
    EXPECT_EQ(out.rfind("\n  [80003100]: .init", 0), 0u);
    EXPECT_FALSE(map_file_lookup("/missing.map", 0x80003100, -1, false, &out));

    // Lines come back with their newline; a line longer than the buffer is cut.
    MapFileReader reader;
    ASSERT_TRUE(reader.open("/static.map"));
    char line[8];
    // Eight bytes hold seven characters and the terminator, and the terminator is not counted.
    EXPECT_EQ(reader.read_line(line, sizeof line), 7);
    EXPECT_STREQ(line, ".init s");
    EXPECT_EQ(reader.read_line(line, 1), 1);
    // A null buffer gives -1, which sets it apart from the one-byte buffer above.
    EXPECT_EQ(reader.read_line(nullptr, 8), -1);
}

TEST_F(ExceptionTest, AddressQueryGoesToTheFirstMapFile) {
    std::string map = kMap;
    engine_test::ScopedDisc disc(engine_test::disc_with({{"/static.map", {map.begin(), map.end()}, std::nullopt}}));
    QUTException::set_map_file("/static.map");
    QUTException::create_console(console_memory_.data(), 9464);
    // No loaded module holds an address here: the first registered map file, all sections.
    EXPECT_TRUE(QUTException::query_map_address(0x80005050, false));
    EXPECT_NE(text().find("  [80005050]: .text [80005040: A0H]\n  do_thing helper.o\n"), std::string::npos) << text();
    // 0x7FFFFFFC is the last word below 0x80000000, and 0x800050E0 is the first address past
    // do_thing; no symbol in the map covers any of the three.
    for (uint32_t address : {0x7FFFFFFCu, 0x83000000u, 0x800050E0u})
        EXPECT_FALSE(QUTException::query_map_address(address, false)) << std::hex << address;

    struct Case {
        const char* path;
        const char* map;
    } cases[] = {
        {"C:\\game\\modules\\field.rel", "field.map"},
        {"plain", "plain.map"},
        {"dir\\two.dots.rel", "two.map"},
        {"a234567890123456789012345678901234567890.rel", "a2345678901234567890123456789012.map"},
    };
    // The name starts after the last backslash and ends at its first dot, so two.dots.rel becomes
    // two.map. It is cut to 32 characters before .map is added, as the 40-character name shows.
    for (const Case& c : cases) EXPECT_EQ(QUTException::module_map_file(c.path), c.map) << c.path;
}

TEST_F(ExceptionTest, FallbackFrameBufferAtTheTopOfTheArena) {
    QUTException* e = QUTException::create(DirectPrint::instance());
    ASSERT_NE(e, nullptr);
    // The arena bounds belong to the whole process, so they are saved here and put back at the
    // end.
    void* const lo = os_get_arena_lo();
    void* const hi = os_get_arena_hi();
    alignas(32) static uint8_t arena[700 * 1024];
    os_set_arena_lo(arena);
    os_set_arena_hi(arena + sizeof arena - 8); // an unaligned top
    g_configured = {};
    ASSERT_TRUE(e->make_fallback_frame_buffer());
    const uintptr_t size = 640 * 480 * 2;
    // The buffer is placed down from the top and rounded down to 32 bytes. Here the top is at
    // offset 716792; less 614400 that is 102392, which rounds down to 102368.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(arena) + sizeof arena - 8 - size) & ~uintptr_t(31);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(DirectPrint::instance()->buffer()), start);
    EXPECT_EQ(e->frame_memory(), uint32_t(start));
    EXPECT_EQ(g_configured.fbWidth, 640);
    EXPECT_EQ(g_configured.efbHeight, 480);
    EXPECT_EQ(g_configured.viXOrigin, 40);
    EXPECT_EQ(g_configured.vfilter[3], 22);
    // The record below the buffer names it.
    uint32_t record[2];
    // The record takes the 32 bytes just below the buffer: first its address, then the width in
    // the low half and the height in the high half of one word.
    std::memcpy(record, reinterpret_cast<const void*>(start - 32), sizeof record);
    EXPECT_EQ(record[0], uint32_t(start));
    EXPECT_EQ(record[1], 640u | 480u << 16);
    DirectPrint::instance()->print(0, 0, "A");
    EXPECT_LE(start + size, reinterpret_cast<uintptr_t>(arena) + sizeof arena);

    // An arena too small for it leaves direct print as it was.
    DirectPrint::instance()->set_buffer(frame_.data(), 320, 240);
    // 1000 bytes cannot hold the 614400 of the frame, so the call must fail before it touches the
    // buffer set just above.
    os_set_arena_hi(arena + 1000);
    EXPECT_FALSE(e->make_fallback_frame_buffer());
    EXPECT_EQ(DirectPrint::instance()->buffer(), frame_.data());
    os_set_arena_lo(lo);
    os_set_arena_hi(hi);
}

} // namespace
