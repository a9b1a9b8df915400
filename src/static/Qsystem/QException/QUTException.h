// The crash report: a thread waiting for a message from the processor-error handlers it
// installs; a report goes into its own console, shown through direct print and scrolled with
// a pad. On this system the OS never calls the handlers, so the thread waits for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "static/Qsystem/QKernel/QKRThread.h"

class DirectPrint;
class QUTConsole;
class QUTGamePad;

using QUTExceptionCallback = void (*)(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar);

class QUTException : public QKRThread {
public:
    enum Section : int32_t { kGpr = 1, kGprMap = 2, kFpr = 4, kTrace = 8 };

    static QUTException* create(DirectPrint* direct); // once, resumed at once
    static QUTException* instance();
    static void destroy();
    static QUTConsole* create_console(void* memory, uint32_t size);
    static QUTConsole* console();
    // Adds a map-file name unless an equal one is registered; the name is not copied.
    static void set_map_file(const char* name);
    static uint32_t map_file_count();
    static QUTExceptionCallback set_user_callback(QUTExceptionCallback callback);
    static QUTExceptionCallback set_report_callback(QUTExceptionCallback callback);
    static const char* kind_name(uint16_t kind);
    // Busy-waits `ms` milliseconds of OS time.
    static void wait(int32_t ms);
    // Looks `address` up: in the map file of the loaded module holding it, else in the first
    // registered map file; a hit goes to the exception console. False outside 0x80000000 to
    // 0x83000000, without a map file or without a match.
    static bool query_map_address(uint32_t address, bool newline);
    // "<module base name>.map" of a module path: the text after the last backslash up to the
    // first full stop, at most 32 characters.
    static std::string module_map_file(const char* module_path);

    ~QUTException() override;
    void* thread_body() override;

    void set_pad_all() {
        pad_ = reinterpret_cast<QUTGamePad*>(intptr_t(-1));
        port_ = -1;
    }
    void set_pad(QUTGamePad* pad) {
        pad_ = pad;
        port_ = -1;
    }
    bool pad_configured() const { return !(pad_ == nullptr && port_ < 0); }
    bool read_pad(uint32_t* pressed, uint32_t* held);
    // Points direct print at a frame buffer of the exception's own 640 x 480 render mode at the
    // top of the OS arena (when no frame buffer is shown); false when the arena cannot hold it.
    bool make_fallback_frame_buffer();
    uint32_t frame_memory() const { return frame_memory_; }
    void set_sections(int32_t flags) { sections_ = flags; }
    void set_waits(int32_t first, int32_t second) { first_wait_ = first, second_wait_ = second; }
    // One pass of the report's text into the exception console (drawn after each section).
    void write_sections(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar);
    // The whole report: the header, the passes, then scrolling with the pad (never returns
    // when a report was written).
    void report(uint16_t kind, void* context, uint32_t dsisr, uint32_t dar);

private:
    explicit QUTException(DirectPrint* direct);
    void draw();

    DirectPrint* direct_;
    uint32_t frame_memory_ = 0;
    QUTGamePad* pad_ = nullptr;
    int32_t port_ = -1;
    int32_t first_wait_ = 10, second_wait_ = 10;
    int32_t scroll_mode_ = 0;
    int32_t sections_ = 255;
};
