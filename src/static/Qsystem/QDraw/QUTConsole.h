// On-screen text consoles: rings of fixed-width lines with a scrollable view, drawn with a
// font over a translucent background or straight into the frame buffer; and their manager.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "console/gx/api_state.h"
#include "static/Qsystem/CountedNodeList.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/report_channel.h"

class QUTFont;

class QUTConsole : public QKRDisposer, public QUTConsoleOutput {
public:
    enum DrawMode : int32_t { kActive = 0, kInactive = 1, kDirect = 2 };

    // One block for the console and its buffer from `heap` (the current heap when null).
    static QUTConsole* create(int32_t width, uint32_t lines, QKRHeap* heap);
    // In `memory` of `size` bytes: the lines that fit behind the console.
    static QUTConsole* create_in_place(int32_t width, void* memory, uint32_t size);
    static void destroy(QUTConsole* console);
    // Bytes that the console takes before its buffer.
    static uint32_t header_size();

    ~QUTConsole() override;

    void clear();
    void print(const char* text);
    void printf(const char* format, ...);
    void vprintf(const char* format, va_list args);
    void output_last_lines(int32_t n);
    void scroll(int32_t n);
    void scroll_to_top() { scroll(-int32_t(lines_)); }
    void scroll_to_bottom() { scroll(int32_t(lines_)); }
    int32_t line_offset() const { return wrap(view_top_ - first_line_); }
    int32_t used_lines() const { return wrap(current_line_ - first_line_); }
    void set_line_status(int32_t line, uint8_t value);
    void draw(int32_t mode);

    int32_t output_flags() const override { return output_flags_; }
    void print_text(const char* text) override { print(text); }
    void set_output_flags(int32_t flags) { output_flags_ = flags; }
    void set_position(int32_t x, int32_t y) { x_ = x, y_ = y; }
    int32_t position_x() const { return x_; }
    int32_t position_y() const { return y_; }
    void set_visible(bool visible) { visible_ = visible ? 1 : 0; }
    bool visible() const { return visible_ != 0; }
    void set_visible_lines(int32_t count);
    int32_t visible_lines() const { return visible_lines_; }
    void set_font(QUTFont* font);
    QUTFont* font() const { return font_; }
    void set_char_width(float width) { char_width_ = width; }
    float char_width() const { return char_width_; }
    void set_line_height(float height) { line_height_ = height; }
    float line_height() const { return line_height_; }
    void set_numbered_output(bool on) { numbered_ = on ? 1 : 0; }
    void set_stop_when_full(bool on) { stop_when_full_ = on ? 1 : 0; }

    int32_t width() const { return width_; }
    uint32_t lines() const { return lines_; }
    int32_t view_top() const { return view_top_; }
    int32_t first_line() const { return first_line_; }
    int32_t current_line() const { return current_line_; }
    int32_t column() const { return column_; }
    const char* line_text(int32_t line) const { return line_start(line) + 1; }
    uint8_t line_status(int32_t line) const { return uint8_t(*line_start(line)); }

    ListNode node; // in the console manager's list

private:
    QUTConsole(int32_t width, uint32_t lines, char* buffer, bool owned);
    int32_t wrap(int32_t line) const { return int32_t((line % int32_t(lines_) + int32_t(lines_)) % int32_t(lines_)); }
    char* line_start(int32_t line) const { return buffer_ + uint32_t(line) * uint32_t(width_ + 2); }
    void new_line();

    int32_t width_;
    uint32_t lines_;
    char* buffer_;
    int32_t view_top_ = 0, first_line_ = 0, current_line_ = 0, column_ = 0;
    int32_t x_ = 30, y_ = 50;
    int32_t visible_lines_;
    QUTFont* font_ = nullptr;
    float char_width_ = 0.0f, line_height_ = 0.0f;
    int32_t output_flags_ = 1;
    GXColor inactive_background_{0, 0, 0, 100};
    GXColor active_background_{0, 0, 0, 230};
    uint8_t owned_;
    uint8_t visible_ = 1, numbered_ = 0, stop_when_full_ = 0;
};

class ConsoleManager {
public:
    static ConsoleManager* create(QKRHeap* heap);
    static ConsoleManager* instance();
    // Back to no manager (tests).
    static void reset_for_testing();

    void add(QUTConsole* console);
    void remove(QUTConsole* console);
    void set_direct_console(QUTConsole* console);
    void draw_all();
    void direct_draw(bool wait);

    uint32_t count() const { return count_; }
    QUTConsole* active() const { return active_; }
    QUTConsole* direct_console() const { return direct_; }

private:
    uint32_t count_ = 0;
    CountedNodeList list_;
    QUTConsole* active_ = nullptr;
    QUTConsole* direct_ = nullptr;
};

// The screen the consoles draw over: the video object's frame-buffer width and EFB height, which
// it sets with each render mode; 640 by 480 without a video object.
void console_set_screen_size(int32_t width, int32_t height);
