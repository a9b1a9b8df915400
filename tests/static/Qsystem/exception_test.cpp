// The exception report with a fake direct-print buffer and the recording PAD fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/os/time_base.h"
#include "engine_test_support.h"
#include "pad_fake.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

namespace {

class ExceptionTest : public ::testing::Test {
protected:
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
    void TearDown() override {
        QUTException::destroy();
        ConsoleManager::reset_for_testing();
        DirectPrint::reset_for_testing();
    }
    // The console's text from the first line to the current one.
    static std::string text() {
        QUTConsole* c = QUTException::console();
        std::string all;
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
        QUTException::console()->clear();
        e->set_sections(c.flags);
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
    for (uint16_t p : frame_) set += p == kDirectPixelSet;
    EXPECT_GT(set, 0u);
    EXPECT_STREQ(QUTException::kind_name(15), "PROTECTION");
    EXPECT_STREQ(QUTException::kind_name(11), "PERFORMACE MONITOR");
}

TEST_F(ExceptionTest, MapNamesAndPads) {
    QUTException* e = QUTException::create(DirectPrint::instance());
    const uint32_t before = QUTException::map_file_count();
    static char again[] = "/static.map";
    QUTException::set_map_file("/static.map");
    QUTException::set_map_file(again); // equal text: kept once
    EXPECT_EQ(QUTException::map_file_count(), before + (before == 0 ? 1u : 0u));

    // No pad: false at once, without reading or waiting.
    uint32_t pressed = 1, held = 1;
    const int64_t start = os_get_time();
    EXPECT_FALSE(e->read_pad(&pressed, &held));
    EXPECT_LT(os_get_time() - start, 2025000);
    EXPECT_EQ(fake.reads, 0u);

    e->set_pad_all();
    fake.next[1].buttons = 0x0100;
    fake.next[2].buttons = 0x0008;
    ASSERT_TRUE(e->read_pad(&pressed, &held));
    EXPECT_GE(os_get_time() - start, 2025000); // waited 50 ms first
    EXPECT_EQ(pressed, 0x0108u);
    EXPECT_EQ(held, 0x0108u);
}

} // namespace
