// Text consoles, direct print and the overlay printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fixtures/font_builder.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "support/gx_double/gx_double.h"
#include "support/log_capture.h"

namespace gxd = orv::test::gxd;
using orv::fixtures::Bytes;
using orv::fixtures::FontBuilder;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gxd::reset();
        heap_ = std::make_unique<engine_test::ScopedHeap>(256 * 1024);
        ConsoleManager::reset_for_testing();
        ConsoleManager::create(heap_->get());
    }
    void TearDown() override { ConsoleManager::reset_for_testing(); }
    QKRHeap* heap() { return heap_->get(); }
    // A Shift JIS font with one glyph page: 'A' to 'Z' and 8800 to 88FF mapped.
    QUTResFont& sjis_font() {
        FontBuilder b;
        b.info(2, 14, 6, 12, 22, 0).glyphs({0, 63, 16, 20, 0, 4, 4, 64, 64, 64, 1}).map(0, 0x20, 0x7E, {});
        font_data_ = b.build();
        font_resource_swap(font_data_.data(), uint32_t(font_data_.size()));
        font_.initialise(font_data_.data(), heap(), uint32_t(font_data_.size()));
        return font_;
    }

    std::unique_ptr<engine_test::ScopedHeap> heap_;
    Bytes font_data_;
    QUTResFont font_;
};

TEST_F(ConsoleTest, TabsWrapAndTwoByteCharacters) {
    QUTConsole* c = QUTConsole::create(60, 10, heap());
    ASSERT_NE(c, nullptr);
    c->print("ab\tc");
    EXPECT_STREQ(c->line_text(0), "ab      c");
    EXPECT_EQ(c->column(), 9);

    c->clear();
    c->print(std::string(61, 'x').c_str()); // the 61st wraps
    EXPECT_EQ(std::string(c->line_text(0)), std::string(60, 'x'));
    EXPECT_STREQ(c->line_text(1), "x");
    EXPECT_EQ(c->current_line(), 1);

    c->clear();
    c->set_font(&sjis_font());
    c->print((std::string(59, 'y') + "\x88\x9F" + "z").c_str()); // two-byte at 59: next line whole
    EXPECT_EQ(std::string(c->line_text(0)), std::string(59, 'y'));
    EXPECT_STREQ(c->line_text(1), "\x88\x9Fz");
    QUTConsole::destroy(c);
}

TEST_F(ConsoleTest, ThreeLineRingKeepsTheNewestLines) {
    QUTConsole* c = QUTConsole::create(10, 3, heap());
    EXPECT_EQ(c->visible_lines(), 3);
    c->print("a\nb\nc\nd\ne\n");
    EXPECT_STREQ(c->line_text(0), "d");
    EXPECT_STREQ(c->line_text(1), "e");
    EXPECT_STREQ(c->line_text(2), "");
    EXPECT_EQ(c->current_line(), 2);
    EXPECT_EQ(c->first_line(), 0);
    EXPECT_EQ(c->view_top(), 0);

    // Stop-when-full drops the new text instead.
    c->clear();
    c->set_stop_when_full(true);
    c->print("a\nb\nc\nd\n");
    EXPECT_STREQ(c->line_text(0), "a");
    EXPECT_STREQ(c->line_text(1), "b");
    EXPECT_EQ(c->first_line(), 0);
    // Output bit 0 clear: dropped.
    c->clear();
    c->set_output_flags(2);
    c->print("lost");
    EXPECT_STREQ(c->line_text(0), "");
    QUTConsole::destroy(c);
}

TEST_F(ConsoleTest, OutputLastLines) {
    orv::test::LogCapture log;
    QUTConsole* c = QUTConsole::create(20, 8, heap());
    c->output_last_lines(-1); // a fresh console: one empty line
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0].find_first_not_of("\n"), std::string::npos);

    c->print("one\ntwo\nthree");
    c->set_numbered_output(true);
    c->output_last_lines(2);
    const auto texts = log.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].rfind("[000] two", 0), 0u);
    EXPECT_EQ(texts[2].rfind("[001] three", 0), 0u);
    c->output_last_lines(0);
    EXPECT_EQ(log.texts().size(), 3u);
    QUTConsole::destroy(c);
}

TEST_F(ConsoleTest, ScrollLimits) {
    QUTConsole* c = QUTConsole::create(10, 20, heap());
    c->set_visible_lines(4);
    for (int i = 0; i < 10; ++i) c->print("line\n"); // lines 0-10 used, current 10
    EXPECT_EQ(c->view_top(), 7);                     // the view follows: current - 4 + 1
    c->scroll(-100);
    EXPECT_EQ(c->view_top(), 0); // not above the first line
    c->scroll(3);
    EXPECT_EQ(c->view_top(), 3);
    c->scroll(100);
    EXPECT_EQ(c->view_top(), 7); // not below the current line's page
    c->scroll_to_top();
    EXPECT_EQ(c->line_offset(), 0);
    EXPECT_EQ(c->used_lines(), 10);

    QUTConsole* few = QUTConsole::create(10, 20, heap());
    few->print("a\n");
    few->scroll(5); // fewer lines than the view: nothing to scroll
    EXPECT_EQ(few->view_top(), 0);
    QUTConsole::destroy(few);
    QUTConsole::destroy(c);
}

TEST_F(ConsoleTest, ManagerActiveConsoleAndChannels) {
    ConsoleManager* m = ConsoleManager::instance();
    QUTConsole* a = QUTConsole::create(10, 4, heap());
    QUTConsole* b = QUTConsole::create(10, 4, heap());
    QUTConsole* d = QUTConsole::create(10, 4, heap());
    EXPECT_EQ(m->active(), a);
    EXPECT_EQ(m->count(), 3u);
    qsu_set_print_console(b);
    m->set_direct_console(d);
    EXPECT_EQ(m->count(), 2u);
    QUTConsole::destroy(a); // the next one becomes active
    EXPECT_EQ(m->active(), b);
    QUTConsole::destroy(b); // the only one: none; the print console is cleared
    EXPECT_EQ(m->active(), nullptr);
    EXPECT_EQ(qsu_print_console(), nullptr);
    m->set_direct_console(nullptr); // d goes back into the list and becomes active
    EXPECT_EQ(m->active(), d);
    QUTConsole::destroy(d);
    EXPECT_EQ(m->count(), 0u);
}

TEST_F(ConsoleTest, DrawColoursPerMode) {
    QUTConsole* c = QUTConsole::create(10, 8, heap());
    c->set_font(&sjis_font());
    c->print("AB\nC");
    gxd::reset();
    c->draw(QUTConsole::kActive);
    auto& prims = gxd::recording().primitives;
    // Background, then three glyphs.
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].vertices[0].color[3], 230);
    EXPECT_EQ(prims[1].vertices[0].color[0], 255);
    EXPECT_EQ(prims[1].vertices[0].color[1], 255);
    gxd::reset();
    c->draw(QUTConsole::kInactive);
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[0].vertices[0].color[3], 100);
    EXPECT_EQ(prims[1].vertices[0].color[0], 230);

    // The newest line out of view, the view at the first line: reddish.
    c->set_visible_lines(1);
    c->scroll_to_top();
    gxd::reset();
    c->draw(QUTConsole::kActive);
    EXPECT_EQ(prims[1].vertices[0].color[1], 230);
    EXPECT_EQ(prims[1].vertices[0].color[2], 230);

    // No font: nothing outside direct mode.
    QUTConsole* bare = QUTConsole::create(10, 8, heap());
    gxd::reset();
    bare->draw(QUTConsole::kActive);
    EXPECT_TRUE(prims.empty());
    // A system font that was never read (a zeroed buffer): nothing either.
    std::vector<uint8_t> zeroed(kSystemFontSize, 0);
    QUTResFont missing(zeroed.data(), heap(), kSystemFontSize);
    bare->set_font(&missing);
    bare->print("text");
    bare->draw(QUTConsole::kActive);
    EXPECT_TRUE(prims.empty());
    QUTConsole::destroy(bare);
    QUTConsole::destroy(c);
}

// Small frame buffers for direct print.
struct Frame {
    Frame(uint16_t w, uint16_t h) : width(w), height(h), pixels(size_t((w + 15) & ~15) * h, 0x7777) {
        DirectPrint::reset_for_testing(); // the last one lived in a test's heap
        DirectPrint::create()->set_buffer(pixels.data(), w, h);
    }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * ((width + 15) & ~15) + size_t(x)]; }
    uint16_t width, height;
    std::vector<uint16_t> pixels;
};

TEST_F(ConsoleTest, DirectPrintPixelWordsAtBothScales) {
    const uint8_t glyph = direct_print_glyph('A');
    EXPECT_EQ(glyph, 10);
    EXPECT_EQ(direct_print_glyph('a'), 125);
    EXPECT_EQ(direct_print_glyph(' '), 255);
    EXPECT_EQ(direct_print_glyph('\x01'), 122);
    EXPECT_EQ(direct_print_glyph('~'), 121);
    for (uint16_t scale : {1, 2}) {
        Frame f(scale == 1 ? 40 : 400, scale == 1 ? 20 : 300);
        EXPECT_EQ(DirectPrint::instance()->stride(), scale == 1 ? 48 : 400);
        DirectPrint::instance()->draw_glyph(2, 3, glyph);
        for (int r = 0; r < 7; ++r) {
            const uint8_t bits = direct_print_glyph_row(glyph, r);
            for (int p = 0; p < 6; ++p) {
                const uint16_t want = (bits >> (5 - p) & 1) ? 0xEB80 : 0x0080;
                for (int d = 0; d < scale * scale; ++d)
                    EXPECT_EQ(f.at((2 + p) * scale + d % scale, (3 + r) * scale + d / scale), want) << r << "," << p;
            }
        }
        EXPECT_EQ(f.at(2 * scale - 1, 3 * scale), 0x7777); // left of the glyph
        EXPECT_EQ(f.at(8 * scale, 3 * scale), 0x7777);     // right of it
    }
    // 'A' has its top row's middle pixels set and its corners clear.
    EXPECT_EQ(direct_print_glyph_row(glyph, 0), 0x0E << 1);
}

TEST_F(ConsoleTest, DirectPrintTabsNewlinesAndErase) {
    Frame f(128, 40);
    DirectPrint* d = DirectPrint::instance();
    d->print(10, 2, "\tA\tB\nC");
    // First tab: start + 1 = 11; 'A' at 11, x 17; next stop 10 + 49 = 59.
    EXPECT_EQ(f.at(11 + 1, 2), 0xEB80);     // A's top row: pixels 1-3 set
    EXPECT_EQ(f.at(59 + 0, 2 + 1), 0xEB80); // B's second row starts set
    EXPECT_EQ(f.at(10 + 0, 9 + 1), 0xEB80); // C on the next line (y + 7) at the start x
    d->print_with_background(60, 20, "%d", 7);
    EXPECT_EQ(f.at(54, 17), 0x1080); // erased from (x - 6, y - 3)
    EXPECT_EQ(f.at(53, 17), 0x7777);
    // Drawing past the buffer's edge writes nothing outside it.
    d->draw_glyph(125, 38, 10);
    EXPECT_EQ(f.pixels.size(), size_t(128 * 40));
}

TEST_F(ConsoleTest, DirectConsoleDraw) {
    Frame f(320, 240);
    QUTConsole* c = QUTConsole::create(10, 4, heap());
    c->set_position(20, 20);
    c->set_line_height(8);
    c->print("A\nB");
    ConsoleManager::instance()->set_direct_console(c);
    ConsoleManager::instance()->direct_draw(true);
    EXPECT_EQ(f.at(17, 18), 0x1080);      // erased from (x - 3, y - 2)
    EXPECT_EQ(f.at(21, 20), 0xEB80);      // 'A'
    EXPECT_EQ(f.at(20, 20 + 10), 0xEB80); // 'B' one line (8 + 2) down
    QUTConsole::destroy(c);
}

TEST_F(ConsoleTest, OverlayEntries) {
    OverlayPrinter::reset_for_testing();
    QUTResFont& font = sjis_font();
    OverlayPrinter* o = OverlayPrinter::create(&font, heap());
    const uint32_t free_before = heap()->free_total();
    o->add(10, 20, 1, "AB", 2);
    o->draw();
    EXPECT_EQ(gxd::recording().primitives.size(), 2u); // drawn once
    EXPECT_EQ(o->entries(), nullptr);                  // and freed in the same draw
    EXPECT_EQ(heap()->free_total(), free_before);
    o->draw();
    EXPECT_EQ(gxd::recording().primitives.size(), 2u);

    EXPECT_EQ(o->printf(0, 0, 2, "%s", std::string(300, 'Q').c_str()), 0);
    ASSERT_NE(o->entries(), nullptr);
    EXPECT_EQ(o->entries()->length, 255);
    EXPECT_EQ(std::string(o->entries()->text).size(), 255u);
    o->set_visible(false);
    gxd::reset();
    o->draw();
    EXPECT_TRUE(gxd::recording().primitives.empty()); // hidden, but it counts down
    o->draw();
    EXPECT_EQ(o->entries(), nullptr);
    EXPECT_EQ(o->set_font(nullptr), &font);
    OverlayPrinter::reset_for_testing();
}

} // namespace
