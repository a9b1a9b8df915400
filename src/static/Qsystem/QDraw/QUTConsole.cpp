/*
 * Keeps text in a ring of fixed-width lines and draws a window of it with a font or through
 * DirectPrint. print writes at the current line and column, and new_line moves on, dropping the
 * oldest line when the ring is full and pulling the view along. Each line is a status byte, the
 * characters and a terminator, and readers stop at an unused status. ConsoleManager lists the
 * consoles created while it exists, tracks the active one and keeps the direct console outside the
 * list. Destroying a console removes it from the manager.
 */
#include "static/Qsystem/QDraw/QUTConsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/QDraw/DirectPrint.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

namespace {

ConsoleManager* g_manager = nullptr;
constexpr uint8_t kLineUnused = 0, kLineInUse = 255;

// Steps back from the embedded list node to its console. The list's end marker is not inside a
// console, so callers must rule it out first.
QUTConsole* from_node(ListNode* node) {
    return reinterpret_cast<QUTConsole*>(reinterpret_cast<char*>(node) - offsetof(QUTConsole, node));
}

} // namespace

// Rounding up to a multiple of 8 puts the line buffer at an aligned offset behind the object; 100
// bytes would become 104.
uint32_t QUTConsole::header_size() { return uint32_t((sizeof(QUTConsole) + 7) & ~size_t(7)); }

QUTConsole* QUTConsole::create(int32_t width, uint32_t lines, QKRHeap* heap) {
    if (width <= 0 || lines == 0) return nullptr;
    // Object and lines share one allocation. The 2 extra bytes per line are the status and the
    // terminator, so 25 lines of width 80 take 25 x 82 = 2050 bytes after the header.
    const uint32_t size = header_size() + lines * uint32_t(width + 2);
    void* memory = qkr_heap_new(size, 4, heap != nullptr ? heap : QKRHeap::current_heap);
    if (memory == nullptr) return nullptr;
    auto* console = new (memory) QUTConsole(width, lines, static_cast<char*>(memory) + header_size(), true);
    if (g_manager != nullptr) g_manager->add(console);
    return console;
}

QUTConsole* QUTConsole::create_in_place(int32_t width, void* memory, uint32_t size) {
    if (memory == nullptr || width <= 0 || size < header_size() + uint32_t(width + 2)) return nullptr;
    // Only whole lines are used: with width 80, 1000 bytes after the header give 12 lines and
    // leave 16 bytes over.
    const uint32_t lines = (size - header_size()) / uint32_t(width + 2);
    auto* console = new (memory) QUTConsole(width, lines, static_cast<char*>(memory) + header_size(), false);
    if (g_manager != nullptr) g_manager->add(console);
    return console;
}

void QUTConsole::destroy(QUTConsole* console) {
    if (console == nullptr) return;
    if (console->owned_) {
        qkr_delete_object(console);
    } else {
        // A console built in place only has its destructor run; its memory stays with the caller.
        console->~QUTConsole();
    }
}

QUTConsole::QUTConsole(int32_t width, uint32_t lines, char* buffer, bool owned)
    : width_(width), lines_(lines), buffer_(buffer), owned_(owned ? 1 : 0),
      visible_lines_(lines < 20 ? int32_t(lines) : 20) {
    clear();
}

QUTConsole::~QUTConsole() {
    if (g_manager != nullptr) g_manager->remove(this);
}

// Only the status bytes are reset, since an unused status already hides old text. The first line
// is marked in use so that print always has a line to write to.
void QUTConsole::clear() {
    view_top_ = first_line_ = current_line_ = column_ = 0;
    for (uint32_t line = 0; line < lines_; ++line) *line_start(int32_t(line)) = char(kLineUnused);
    char* first = line_start(0);
    first[0] = char(kLineInUse);
    first[1] = 0;
}

void QUTConsole::new_line() {
    column_ = 0;
    current_line_ = wrap(current_line_ + 1);
    char* line = line_start(current_line_);
    line[0] = char(kLineInUse);
    line[1] = 0;
    if (wrap(current_line_ - view_top_) == visible_lines_) view_top_ = wrap(view_top_ + 1);
    // Reaching the oldest line means the ring is full, so that line is given up. If the view still
    // started there it must advance too; this also covers a view as tall as the whole ring, where
    // the distance test above cannot match.
    if (current_line_ == first_line_) first_line_ = wrap(first_line_ + 1);
    if (current_line_ == view_top_) view_top_ = wrap(view_top_ + 1);
}

void QUTConsole::print(const char* text) {
    if ((output_flags_ & 1) == 0 || text == nullptr) return;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        // Stops before a line would be overwritten, and the rest of the text is dropped.
        if (stop_when_full_ && wrap(current_line_ + 1) == first_line_) break;
        char* line = line_start(current_line_) + 1;
        const uint8_t c = *p;
        if (c == '\n') {
            line[column_] = 0;
            // A full column makes the check at the end of the loop start the next line. The
            // terminator has already been written at the break, so that check leaves it alone.
            column_ = width_;
            ++p;
        } else if (c == '\t') {
            // Writes at least one space, then fills to the next multiple of 8 or the end of the
            // line: column 3 goes to 8, and column 8 goes to 16.
            do line[column_++] = ' ';
            while (column_ % 8 != 0 && column_ < width_);
            ++p;
        } else if (font_ != nullptr && font_->two_byte_lead(c) && p[1] != 0) {
            // Both bytes must fit on one line. At width 10 a pair fits at column 8, but at column
            // 9 the line is ended and p stays put, so the pair is read again on the next line.
            if (column_ + 1 < width_) {
                line[column_++] = char(p[0]);
                line[column_++] = char(p[1]);
                p += 2;
            } else {
                line[column_++] = 0; // the character starts the next line
            }
        } else {
            line[column_++] = char(c);
            ++p;
        }
        if (column_ >= width_) {
            if (column_ == width_ && c != '\n') line[width_] = 0;
            new_line();
        }
    }
    // Ends the partial line so it can be drawn now; the next print carries on at the same column
    // and overwrites this terminator.
    line_start(current_line_)[1 + column_] = 0;
}

void QUTConsole::printf(const char* format, ...) {
    // Output longer than 1023 characters is cut; vprintf below cuts at 255.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    print(text);
}

void QUTConsole::vprintf(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    print(text);
}

void QUTConsole::output_last_lines(int32_t n) {
    if (n == 0) return;
    int32_t start = first_line_;
    if (n != -1) {
        // n lines up to the current one, over lines in use and not past the first line.
        start = current_line_;
        for (int32_t i = 1; i < n && start != first_line_; ++i) {
            const int32_t previous = wrap(start - 1);
            if (line_status(previous) == kLineUnused) break;
            start = previous;
        }
    }
    int32_t line = start;
    for (int32_t index = 0;; ++index) {
        if (line_status(line) == kLineUnused) break;
        if (numbered_)
            OSReport("[%03d] %s\n", index, line_text(line));
        else
            OSReport("%s\n", line_text(line));
        line = wrap(line + 1);
        if (line == first_line_) break;
    }
}

void QUTConsole::scroll(int32_t n) {
    if (n < 0) {
        n = std::max(n, -line_offset());
    } else if (n > 0) {
        if (visible_lines_ < used_lines() + 1)
            n = std::min(n, wrap(current_line_ - view_top_) - visible_lines_ + 1);
        else
            n = 0;
    }
    view_top_ = wrap(view_top_ + n);
}

void QUTConsole::set_line_status(int32_t line, uint8_t value) {
    if (line >= 0 && uint32_t(line) < lines_) *line_start(line) = char(value);
}

void QUTConsole::set_visible_lines(int32_t count) { visible_lines_ = std::min(count, int32_t(lines_)); }

// A null font leaves the earlier character size in place.
void QUTConsole::set_font(QUTFont* font) {
    font_ = font;
    if (font != nullptr) {
        line_height_ = float(font->height());
        char_width_ = float(font->width());
    }
}

namespace {
int32_t g_screen_width = 640, g_screen_height = 480;
}

void console_set_screen_size(int32_t width, int32_t height) {
    g_screen_width = width;
    g_screen_height = height;
}

void QUTConsole::draw(int32_t mode) {
    if (!visible_ || visible_lines_ == 0) return;
    // Without a usable font (a system font that was never read) only the direct mode draws.
    if ((font_ == nullptr || !font_->valid()) && mode != kDirect) return;
    const float line_height = line_height_ + 2.0f;
    if (mode == kDirect) {
        DirectPrint* direct = DirectPrint::instance();
        if (direct == nullptr) return;
        direct->erase(x_ - 3, y_ - 2, width_ * 6 + 6, int32_t(float(visible_lines_) * line_height) + 4);
    } else {
        Q2DOrthoGraph graph(0.0f, 0.0f, float(g_screen_width), float(g_screen_height), -1.0f, 1.0f);
        // The projection has to be loaded before the background is filled, because the fill helper
        // sets up none of its own. The font state comes after the fill, which draws with flat
        // colours.
        graph.apply_viewport();
        q2d_fill_rect(float(x_ - 2), float(y_) - line_height, float(width_) * char_width_ + 4.0f,
                      float(visible_lines_) * line_height, mode == kActive ? active_background_ : inactive_background_);
        font_->apply_gx_state();
        GXColor color{230, 230, 230, 255};
        // The tint shows the scroll position: white while the current line is in view, reddish
        // when scrolled back to the oldest line, bluish in between.
        if (mode == kActive) {
            if (wrap(current_line_ - view_top_) < visible_lines_)
                color = {255, 255, 255, 255};
            else if (view_top_ == first_line_)
                color = {255, 230, 230, 255};
            else
                color = {230, 230, 255, 255};
        }
        font_->set_color(color);
    }
    int32_t line = view_top_;
    for (int32_t i = 0; i < visible_lines_; ++i) {
        if (line_status(line) == kLineUnused) break;
        const float y = float(y_) + float(i) * line_height;
        if (mode == kDirect)
            DirectPrint::instance()->print_text(x_, int32_t(y), line_text(line));
        else
            font_->draw_text(float(x_), y, char_width_, line_height_, line_text(line), true);
        const int32_t next = wrap(line + 1);
        // Coming back to the oldest line means the whole ring has been shown; going on would
        // repeat lines.
        if (next == first_line_) break;
        line = next;
    }
}

// An existing manager is returned whatever heap is passed. Consoles made before the manager are
// not listed.
ConsoleManager* ConsoleManager::create(QKRHeap* heap) {
    if (g_manager == nullptr) {
        void* memory = qkr_heap_new(sizeof(ConsoleManager), 4, heap != nullptr ? heap : QKRHeap::current_heap);
        if (memory != nullptr) g_manager = new (memory) ConsoleManager();
    }
    return g_manager;
}

ConsoleManager* ConsoleManager::instance() { return g_manager; }

void ConsoleManager::reset_for_testing() { g_manager = nullptr; }

void ConsoleManager::add(QUTConsole* console) {
    list_.insert(list_.end(), &console->node);
    ++count_;
    if (active_ == nullptr) active_ = console;
}

void ConsoleManager::remove(QUTConsole* console) {
    if (console == direct_) {
        direct_ = nullptr;
    } else {
        // A console that was never listed must not be unlinked or counted, so the list is searched
        // first.
        bool listed = false;
        for (ListNode* n = list_.begin(); n != list_.end(); n = n->next) listed |= n == &console->node;
        if (!listed) return;
        if (active_ == console) {
            // The successor is taken before the erase, while the node is still linked. The search
            // wraps to the start of the list, and a lone console leaves no active one.
            ListNode* next = console->node.next;
            if (next == list_.end()) next = list_.begin();
            active_ = next == &console->node ? nullptr : from_node(next);
        }
        list_.erase(&console->node);
        --count_;
    }
    if (qsu_print_console() == console) qsu_set_print_console(nullptr);
    if (qsu_report_console() == console) qsu_set_report_console(nullptr);
}

// Keeps a console either in the list or direct, not both. The former direct console returns to the
// list first, and becomes active if there was none; the new one is then unlinked, handing on its
// active role as remove does. Null only releases the former one.
void ConsoleManager::set_direct_console(QUTConsole* console) {
    if (direct_ != nullptr) {
        QUTConsole* previous = direct_;
        direct_ = nullptr;
        add(previous);
    }
    if (console != nullptr) {
        for (ListNode* n = list_.begin(); n != list_.end(); n = n->next) {
            if (n != &console->node) continue;
            if (active_ == console) {
                ListNode* next = n->next == list_.end() ? list_.begin() : n->next;
                active_ = next == n ? nullptr : from_node(next);
            }
            list_.erase(n);
            --count_;
            break;
        }
    }
    direct_ = console;
}

void ConsoleManager::draw_all() {
    for (ListNode* n = list_.begin(); n != list_.end(); n = n->next) {
        QUTConsole* console = from_node(n);
        if (console != active_) console->draw(QUTConsole::kInactive);
    }
    // Drawn last so that the active console lies over the others.
    if (active_ != nullptr) active_->draw(QUTConsole::kActive);
}

void ConsoleManager::direct_draw(bool wait) {
    if (direct_ == nullptr) return;
    if (wait) {
        // Waits until the retrace count has really changed, so drawing starts after a new retrace.
        const uint32_t count = vi_get_retrace_count();
        while (vi_get_retrace_count() == count) vi_wait_for_retrace();
    }
    direct_->draw(QUTConsole::kDirect);
}
