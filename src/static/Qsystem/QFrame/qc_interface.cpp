/*
 * Offers the engine's heaps, archives, display, consoles, pads and exception screen as free
 * functions that take the object as an argument or find the shared one themselves. The code keeps
 * little state of its own: the last clear colour and one pad for port 0. Truth values are returned
 * as 1 or 0, and in integer flags any nonzero value counts as set. Null is handled only where a
 * function tests for it; elsewhere the pointer is used at once, so the caller must pass a live
 * object. Graph contexts and faders created here go back through their own destroy functions.
 */
#include "static/Qsystem/QFrame/qc_interface.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "console/os/time_base.h"
#include "static/Qsystem/QDisplay/QFWDisplay.h"
#include "static/Qsystem/QDisplay/QUTVideo.h"
#include "static/Qsystem/QDraw/OverlayPrinter.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFader.h"
#include "static/Qsystem/QException/QUTException.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdRipper.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"
#include "static/Qsystem/QPad/QUTGamePad.h"

namespace {

// The colour last given to QC_QFWDisplay_setClearColor(), used there to skip calls that change
// nothing. QC_QFWDisplay_setClearColorWord() does not update it.
uint8_t g_clear[3] = {0, 0, 0};

// The cast is not checked, so the two list functions that use it must be given a heap that really
// is a QKRExpHeap.
QKRExpHeap* exp_heap(QKRHeap* heap) { return static_cast<QKRExpHeap*>(heap); }

// The first of the engine's static pads, bound to port 0.
QUTGamePad& first_pad() {
    // Built on the first call and kept for the rest of the run, so the allocation happens once,
    // whichever pad query comes first.
    static QUTGamePad* pad = ::new (qkr_heap_new(sizeof(QUTGamePad), 8, nullptr)) QUTGamePad(0);
    return *pad;
}

} // namespace

// Black is the starting value again, so a following request for black counts as no change.
void qc_reset_for_testing() { std::memset(g_clear, 0, sizeof g_clear); }

QKRHeap* QC_QKRHeap_rootHeap() { return QKRHeap::root_heap; }
QKRHeap* QC_QKRHeap_systemHeap() { return QKRHeap::system_heap; }
QKRHeap* QC_QKRHeap_classSystemHeap() { return QKRHeap::system_heap; }
// Gives null while there is no system heap, and the matching free then does nothing. A caller may
// therefore use this pair before the heap exists, provided it checks the result.
void* QC_QKRHeap_allocSystem(uint32_t size, int32_t alignment) {
    return QKRHeap::system_heap != nullptr ? QKRHeap::system_heap->allocate(size, alignment) : nullptr;
}
void QC_QKRHeap_freeSystem(void* pointer) {
    if (QKRHeap::system_heap != nullptr) QKRHeap::system_heap->release(pointer);
}
// Unlike the allocate and free calls above, this one and the resize below need the system heap to
// exist already.
int32_t QC_QKRHeap_blockSizeSystem(void* pointer) { return QKRHeap::system_heap->block_size(pointer); }
int32_t QC_QKRHeap_resizeSystem(void* pointer, uint32_t size) {
    return QKRHeap::system_heap->resize_block(pointer, size);
}
int32_t QC_QKRHeap_blockSizeOwner(QKRHeap* heap, void* pointer) {
    return static_cast<int32_t>(QKRHeap::block_size_of(pointer, heap));
}
int32_t QC_QKRHeap_setGroup(QKRHeap* heap, uint8_t group) { return heap->set_group(group); }
void* QC_QKRHeap_alloc(QKRHeap* heap, uint32_t size, int32_t alignment) { return heap->allocate(size, alignment); }
void QC_QKRHeap_free(QKRHeap* heap, void* pointer) { heap->release(pointer); }
int32_t QC_QKRHeap_largestFree(QKRHeap* heap) { return static_cast<int32_t>(heap->largest_free()); }
int32_t QC_QKRHeap_blockSize(QKRHeap* heap, void* pointer) { return heap->block_size(pointer); }
int32_t QC_QKRHeap_resize(QKRHeap* heap, void* pointer, uint32_t size) { return heap->resize_block(pointer, size); }
int32_t QC_QKRHeap_freeTotal(QKRHeap* heap) { return static_cast<int32_t>(heap->free_total()); }
uint8_t QC_QKRHeap_listBlocks(QKRHeap* heap) { return exp_heap(heap)->list_blocks() ? 1 : 0; }
uint8_t QC_QKRHeap_listBlocksByAddress(QKRHeap* heap) { return exp_heap(heap)->list_blocks_by_address() ? 1 : 0; }
uint8_t QC_QKRHeap_verify(QKRHeap* heap) { return heap->verify() ? 1 : 0; }
// The release comes first, so both listings show the heap as it is afterwards. Every pointer into
// the heap's blocks is invalid once this has run.
void QC_QKRHeap_releaseAllAndList(QKRHeap* heap) {
    heap->release_all();
    heap->list_blocks_by_address();
    heap->list_blocks();
}

// Null until the QKRAram object exists; the dump and allocation functions below accept that and do
// nothing or return null.
QKRAramHeap* QC_QKRAram_heap() { return QKRAram::instance != nullptr ? QKRAram::instance->heap() : nullptr; }
void QC_QKRAramHeap_dump(QKRAramHeap* heap) {
    if (heap != nullptr) heap->dump();
}
QKRAramBlock* QC_QKRAramHeap_alloc(uint32_t size) {
    QKRAramHeap* heap = QC_QKRAram_heap();
    return heap != nullptr ? heap->alloc(size, false) : nullptr;
}
void* QC_QKRAram_copyToMain(uint32_t address, void* destination, uint32_t length) {
    return QKRAram::aram_to_main(address, static_cast<uint8_t*>(destination), length, 0, 0, nullptr, nullptr);
}
void* QC_QKRAram_blockToMain(QKRAramBlock* block, void* destination, uint32_t length) {
    return QKRAram::aram_block_to_main(block, static_cast<uint8_t*>(destination), 0, length, 0, 0, nullptr, nullptr);
}
QKRAramBlock* QC_QKRAram_mainToBlock(const void* source, QKRAramBlock* block, uint32_t length) {
    return QKRAram::main_to_aram_block(static_cast<const uint8_t*>(source), block, length, 0, 0, nullptr);
}

// The archive is only constructed here and holds no mounted file yet; QC_QKRAramArchive_mount()
// has to follow.
QKRAramArchive* QC_QKRAramArchive_create() {
    void* memory = qkr_heap_new(sizeof(QKRAramArchive), 4, nullptr);
    return memory != nullptr ? ::new (memory) QKRAramArchive : nullptr;
}
// A null archive counts as a failed mount, so the result of the create function can be passed
// straight in and only this result checked.
uint8_t QC_QKRAramArchive_mount(QKRAramArchive* archive, const char* name) {
    return archive != nullptr && QKRAramArchive::mount_path(archive, name, 1) ? 1 : 0;
}
QKRArchive* QC_QKRArchive_mount(const char* path, int32_t kind, QKRHeap* heap, int32_t direction) {
    return QKRArchive::mount_by_path(path, kind, heap, direction);
}
void QC_QKRArchive_unmount(QKRArchive* archive) { archive->unmount_cleanup(); }
void QC_QKRArchive_destroy(QKRArchive* archive) { qkr_delete_object(archive); }
uint32_t QC_QKRArchive_aramAddress(QKRAramArchive* archive, uint32_t type, const char* name) {
    return archive->aram_address_of(type, name);
}
QKRArcEntry* QC_QKRArchive_findEntry(uint32_t type, const char* name, QKRArchive* archive) {
    return archive->find_type_name(type, name);
}
void* QC_QKRFileLoader_resource(const char* path) { return QKRFileLoader::resource_path(path); }
uint8_t QC_QKRFileLoader_detachResource(void* pointer) {
    return QKRFileLoader::detach_resource_any(pointer, nullptr) ? 1 : 0;
}
uint8_t QC_QKRFileLoader_releaseResource(void* resource) {
    return QKRFileLoader::release_resource_any(resource, nullptr) ? 1 : 0;
}

void* QC_QKRDvdRipper_loadToMain(const char* path, void* destination, int32_t expand) {
    return QKRDvdRipper::load_path_to_main(path, destination, expand, 0, nullptr, 1, 0, nullptr);
}
int32_t QC_QKRDecomp_checkCompression(const void* data) { return QKRDecomp::check_compression(data); }
void QC_QKRDecomp_decode(const void* source, void* destination, uint32_t size, uint32_t offset) {
    // The source is a whole compressed block; its header bounds the read.
    QKRDecomp::decode(source, UINT32_MAX, destination, size, offset);
}

void QC_engineInit() { engine_init(); }
// This setter and the four after it each write a single field of the shared setup parameters and
// leave the others as they are.
void QC_setOsHeapCount(int32_t value) { engine_setup_params().os_heap_count = value; }
void QC_setSystemHeapSize(int32_t value) { engine_setup_params().system_heap_size = value; }
void QC_setFifoSize(int32_t value) { engine_setup_params().fifo_size = value; }
void QC_setAramSoundSize(int32_t value) { engine_setup_params().aram_sound_size = value; }
void QC_setAramGraphSize(int32_t value) { engine_setup_params().aram_graph_size = value; }

QFWDisplay* QC_QFWDisplay_instance() { return QFWDisplay::instance(); }
QFWDisplay* QC_QFWDisplay_create(const GXRenderMode* mode, QKRHeap* heap, int32_t buffers, int32_t efb_alpha) {
    return QFWDisplay::create(mode, heap, buffers, efb_alpha != 0);
}
void QC_QFWDisplay_destroy() { QFWDisplay::destroy(); }
void QC_QFWDisplay_startRender(QFWDisplay* display) { display->start_render(); }
void QC_QFWDisplay_finishRender(QFWDisplay* display) { display->finish_render(); }
void QC_QFWDisplay_finishFrame(QFWDisplay* display) { display->finish_frame(); }
uint16_t QC_QFWDisplay_fbWidth(QFWDisplay* display) { return display->width(); }
uint16_t QC_QFWDisplay_efbHeight(QFWDisplay* display) { return display->efb_height(); }
// Returns 1 when the colour differs from the last one and 0 when it is the same. After a reset,
// (0, 0, 0) gives 0, (255, 0, 0) gives 1, and repeating that gives 0.
int32_t QC_QFWDisplay_setClearColor(uint8_t red, uint8_t green, uint8_t blue) {
    if (g_clear[0] == red && g_clear[1] == green && g_clear[2] == blue) return 0;
    g_clear[0] = red;
    g_clear[1] = green;
    g_clear[2] = blue;
    // The colour is remembered even without a display, so repeating it after one has been created
    // returns 0 and does not pass it on.
    if (QFWDisplay* display = QFWDisplay::instance()) display->set_clear_color(GXColor{red, green, blue, 0});
    return 1;
}
// A null display gives null instead of a drawing address, so the result must be tested before
// anything is written through it.
void* QC_QFWDisplay_beginDirectDraw(QFWDisplay* display, int32_t index) {
    return display != nullptr ? display->begin_cpu_drawing(index) : nullptr;
}
void* QC_QFWDisplay_endDirectDraw(QFWDisplay* display) {
    return display != nullptr ? display->end_cpu_drawing() : nullptr;
}
// Goes straight to the display, with the caller's own alpha, where the function above passes an
// alpha of 0. The colour pointer must not be null.
void QC_QFWDisplay_setClearColorWord(QFWDisplay* display, const GXColor* color) { display->set_clear_color(*color); }
void QC_QFWDisplay_setFader(QFWDisplay* display, QUTFader* fader) { display->set_fader(fader); }
void QC_QFWDisplay_setCopyFieldMode(QFWDisplay* display, uint16_t mode) { display->set_frame_to_field(mode); }
void QC_QFWDisplay_setFrameRate(QFWDisplay* display, uint16_t divisor) { display->set_frame_rate_divisor(divisor); }
void QC_QFWDisplay_clearScreen(QFWDisplay* display, const GXColor* color) { display->clear_screen(*color); }
uint8_t QC_QFWDisplay_fadeToClear(QFWDisplay* display, uint16_t frames) {
    // Without a display or a fader there is nothing to fade, and the answer is 1, so a caller that
    // repeats the call until it succeeds does not hang. The fade to cover follows the same rule.
    if (display == nullptr || display->fader() == nullptr) return 1;
    return display->fade_to_clear(frames) ? 1 : 0;
}
uint8_t QC_QFWDisplay_fadeToCover(QFWDisplay* display, uint16_t frames) {
    if (display == nullptr || display->fader() == nullptr) return 1;
    return display->fade_to_cover(frames) ? 1 : 0;
}
// The pointer leads into the live display object, so it must not be kept after the display is
// destroyed.
const FrameBufferSet* QC_frameBuffers() {
    QFWDisplay* display = QFWDisplay::instance();
    return display != nullptr ? &display->frames() : nullptr;
}
int32_t QC_frameBuffers_reset() {
    if (const FrameBufferSet* frames = QC_frameBuffers()) {
        // The accessor hands out a const view; the const is cast away here because both buffer
        // indices are set back to -1, meaning none. The return value is -1 with or without a
        // display.
        auto* set = const_cast<FrameBufferSet*>(frames);
        set->drawing = -1;
        set->display = -1;
    }
    return -1;
}
ProcessBars* QC_processBars() { return ProcessBars::instance(); }
// Null is accepted, so the result of QC_processBars() can be passed on without a test, here and in
// the heap bar function.
void QC_processBars_showTime(ProcessBars* bars, int32_t flag) {
    if (bars != nullptr) bars->show_time_bars(flag != 0);
}
void QC_processBars_showHeap(ProcessBars* bars, int32_t flag) {
    if (bars != nullptr) bars->show_heap_bar(flag != 0);
}
QUTVideo* QC_QUTVideo_instance() { return QUTVideo::instance(); }
uint16_t QC_QUTVideo_frameWidth(QUTVideo* video) { return video->frame_width(); }
uint16_t QC_QUTVideo_frameHeight(QUTVideo* video) { return video->frame_height(); }
void QC_QUTVideo_setRenderMode(QUTVideo* video, const GXRenderMode* mode) { video->set_render_mode(mode); }

Q2DOrthoGraph* QC_Q2DOrthoGraph_create() {
    void* memory = qkr_heap_new(sizeof(Q2DOrthoGraph), 4, nullptr);
    return memory != nullptr ? ::new (memory) Q2DOrthoGraph() : nullptr;
}
void QC_Q2DOrthoGraph_destroy(Q2DOrthoGraph* context) {
    if (context == nullptr) return;
    // The object was built with placement new in heap memory, so its destructor has to be called
    // by hand before the memory is freed.
    context->~Q2DOrthoGraph();
    qkr_heap_delete(context);
}
void QC_Q2DOrthoGraph_setOrtho(Q2DOrthoGraph* context, float x, float y, float width, float height) {
    // The box holds edges, not sizes: x 10, y 20, width 100 and height 50 become 10, 20, 110, 70.
    context->set_ortho(Q2DBox{x, y, x + width, y + height}, -1.0f, 1.0f);
}
void QC_Q2DOrthoGraph_applyViewport(Q2DOrthoGraph* context) { context->apply_viewport(); }
QUTFader* QC_QUTFader_create(float x, float y, float width, float height, const GXColor* color) {
    void* memory = qkr_heap_new(sizeof(QUTFader), 4, nullptr);
    // The colour is read only after the memory has been obtained, and it must not be null then.
    return memory != nullptr ? ::new (memory) QUTFader(x, y, width, height, *color) : nullptr;
}
void QC_QUTFader_destroy(QUTFader* fader) {
    if (fader == nullptr) return;
    fader->~QUTFader();
    qkr_heap_delete(fader);
}

ConsoleManager* QC_consoleList() { return ConsoleManager::instance(); }
void QC_drawConsoles(ConsoleManager* manager, int32_t wait) {
    if (manager != nullptr) manager->direct_draw(wait != 0);
}
QUTConsole* QC_QUTConsole_systemConsole() { return qw_system_console(); }
// This is the console of the exception screen, null until QUTException::create_console() has
// succeeded.
QUTConsole* QC_QUTConsole_debugConsole() { return QUTException::console(); }
void QC_QUTConsole_clear(QUTConsole* console) { console->clear(); }
void QC_QUTConsole_outputLines(QUTConsole* console, int32_t n) { console->output_last_lines(n); }
void QC_QUTConsole_vprint(QUTConsole* console, const char* format, va_list args) {
    char text[256];
    // Text beyond 255 characters is cut off. The finished text goes to print(), which takes no
    // arguments of its own. The caller still owns args and has to end it.
    std::vsnprintf(text, sizeof text, format, args);
    console->print(text);
}
void QC_QUTConsole_scroll(QUTConsole* console, int32_t n) { console->scroll(n); }
// Despite the page in their names, this goes to the very top and the next function to the very
// bottom; QC_QUTConsole_scroll() moves by a number of lines.
void QC_QUTConsole_scrollUpPage(QUTConsole* console) { console->scroll_to_top(); }
void QC_QUTConsole_scrollDownPage(QUTConsole* console) { console->scroll_to_bottom(); }
int32_t QC_QUTConsole_lineOffset(QUTConsole* console) { return console->line_offset(); }
int32_t QC_QUTConsole_usedLines(QUTConsole* console) { return console->used_lines(); }
int32_t QC_QUTConsole_visibleLines(QUTConsole* console) { return console->visible_lines(); }
void QC_QUTConsole_setOutput(QUTConsole* console, int32_t flags) { console->set_output_flags(flags); }
int32_t QC_QUTConsole_output(QUTConsole* console) { return console->output_flags(); }
void QC_QUTConsole_setPosition(QUTConsole* console, int32_t x, int32_t y) { console->set_position(x, y); }
int32_t QC_QUTConsole_positionX(QUTConsole* console) { return console->position_x(); }
void QC_QUTConsole_setVisible(QUTConsole* console, int32_t flag) { console->set_visible(flag != 0); }
uint8_t QC_QUTConsole_isVisible(QUTConsole* console) { return console->visible() ? 1 : 0; }
OverlayPrinter* QC_overlayPrinter() { return OverlayPrinter::instance(); }
void QC_overlayPrinter_setVisible(OverlayPrinter* printer, int32_t flag) {
    if (printer != nullptr) printer->set_visible(flag != 0);
}

int32_t debug_print_at(int32_t x, int32_t y, int32_t frames, const char* format, ...) {
    OverlayPrinter* printer = OverlayPrinter::instance();
    // Without a printer the result is 0 and the arguments are never opened, so no va_end is needed
    // on this path.
    if (printer == nullptr) return 0;
    va_list args;
    va_start(args, format);
    const int32_t result = printer->vprintf(x, y, frames, format, args);
    va_end(args);
    return result;
}

QUTException* QC_QUTException_instance() { return QUTException::instance(); }
void QC_QUTException_useAllPads(QUTException* exception) { exception->set_pad_all(); }
// A null pad leaves no pad configured, and a report then scrolls by itself instead of waiting for
// buttons.
void QC_QUTException_setPad(QUTException* exception, QUTGamePad* pad) { exception->set_pad(pad); }
uint8_t QC_QUTException_padConfigured(QUTException* exception) { return exception->pad_configured() ? 1 : 0; }
// Takes at least 50 ms when a pad is configured. When the result is 0, neither output has been
// written, so the caller must not read them.
uint8_t QC_QUTException_readPad(QUTException* exception, uint32_t* pressed, uint32_t* held) {
    return exception->read_pad(pressed, held) ? 1 : 0;
}
// The pointer is kept, not the text, so the name must stay valid, as a string literal does.
void QC_QUTException_setMapFile(const char* name) { QUTException::set_map_file(name); }
// Returns the callback it replaces, so that the caller can put it back. Creating the exception
// object clears both callbacks, so one set earlier is lost.
QUTExceptionCallback QC_QUTException_setUserCallback(QUTExceptionCallback callback) {
    return QUTException::set_user_callback(callback);
}
QUTExceptionCallback QC_QUTException_setReportCallback(QUTExceptionCallback callback) {
    return QUTException::set_report_callback(callback);
}
void QC_waitMilliseconds(int32_t milliseconds) {
    const int64_t start = os_get_time();
    // The product is formed in 64 bits because 32 bits would overflow above 53024 ms. A wait of 16
    // ms is 648000 ticks; zero or a negative time ends the loop at once.
    const int64_t ticks = int64_t{milliseconds} * 40500;
    while (os_get_time() - start < ticks) {}
}

void QC_QUTGamePad_read() { QUTGamePad::read_all(); }
// The result is a constant 1 and says nothing about whether a pad was recalibrated.
uint8_t QC_QUTGamePad_recalibrate(uint32_t mask) {
    QUTGamePad::recalibrate(mask);
    return 1;
}
// The destination must have room for four records in a row; port 2 lands at twice the record size.
void QC_QUTGamePad_copyAllStatus(void* destination) {
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t port = 0; port < 4; ++port)
        std::memcpy(out + port * sizeof(PADStatusRecord), &QUTGamePad::status(port), sizeof(PADStatusRecord));
}
// Gives the address of the engine's own record, while QC_QUTGamePad_copyStatus() makes a copy that
// the caller owns. The port is not range-checked in either function.
const PADStatusRecord* QC_QUTGamePad_status(int32_t port) { return &QUTGamePad::status(port); }
uint32_t QC_QUTGamePad_repeatMask(int32_t port) { return QUTGamePad::port_repeat_mask(port); }
void* QC_QUTGamePad_copyStatus(void* destination, int32_t port) {
    std::memcpy(destination, &QUTGamePad::status(port), sizeof(PADStatusRecord));
    return destination;
}
// This query and the ones after it all use the single pad on port 0, so they agree with each other
// between two reads.
uint32_t QC_QUTGamePad_held() { return first_pad().buttons().held; }
uint32_t QC_QUTGamePad_triggered() { return first_pad().buttons().pressed; }
int8_t QC_QUTGamePad_error() { return first_pad().error(); }
// The cast turns a negative angle into its value modulo 65536, so -16384 becomes 49152. The other
// stick's angle is treated in the same way.
uint16_t QC_QUTGamePad_mainStickAngle() { return static_cast<uint16_t>(first_pad().main_stick().angle); }
float QC_QUTGamePad_mainStickValue() { return first_pad().main_stick().deflection; }
uint16_t QC_QUTGamePad_cStickAngle() { return static_cast<uint16_t>(first_pad().c_stick().angle); }
float QC_QUTGamePad_cStickValue() { return first_pad().c_stick().deflection; }
