/*
 * Connects the game core to the engine library, the system console, the pads and the graphics
 * emulation through one table of procedures. engine_program_table fills the boot, memory, timer
 * and graphics entries, then has install_engine_frame add the frame, console and debug entries.
 * The plain functions at the end look the table up on each call, so an installed table takes
 * effect at once. Many entries are thin adapters that fetch the engine's current object, narrow an
 * argument or cast a pointer. Building the table also sets the shared debug links, a side effect
 * outside the table itself.
 */
#include "game/svc_engine.h"

#include "game/boot.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/padmgr.h"
#include "static/bootscreen/bootscreen.h"
#include "static/debug/game_core_links.h"
#include "static/debugmode/debugmode.h"
#include "game/svc_table.h"

#include <cstring>
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/Qsystem/qw_archives.h"
#include "static/compat/compat.h"
#include "console/dvd/dvd.h"
#include "console/os/system_calls.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The engine library's start-up, frame and plain functions; the game's console calls act on
// the system console.
void install_engine_frame(EngineServices& s) {
    // The links receive addresses, not values, so code reading through them sees later changes to
    // the game's variables and the pad manager. They are shared, and each call of
    // engine_program_table writes them again.
    GameCoreLinks& links = game_core_links();
    links.boot_flags = &os_app_nmi_buffer[15];
    links.double_size = &game_printer_default_flags;
    // The cast views the pad manager's callback array as PadCallbackSlot entries, so the two
    // layouts must stay the same.
    links.pad_callback = reinterpret_cast<PadCallbackSlot*>(&padmgr.callbacks[0]);
    links.pad_manager = &padmgr;
    // Ports count from 0, so index 1 is the second pad. The argument must be a PadManager, such as
    // the one stored in pad_manager above; the cast does not check it.
    links.port2_buttons = [](void* manager) { return static_cast<PadManager*>(manager)->converted[1].buttons; };
    links.pad_connected = [](int32_t port) { return padmgr_pad_connected(port); };
    s.QW_InitSystem = [] { ::QW_InitSystem(); };
    s.QW_Shutdown = [] { ::QW_Shutdown(); };
    s.QW_BeginFrame = [] { ::QW_BeginFrame(); };
    s.QW_EndFrame = [] { ::QW_EndFrame(); };
    s.QW_SetLowResScreen = [](int32_t flag) { ::QW_SetLowResScreen(flag); };
    s.QW_SetFieldScreen = [](int32_t flag) { ::QW_SetFieldScreen(flag); };
    s.QC_QKRDvdRipper_loadToMain = [](const char* path, void* destination, int32_t flag) {
        return ::QC_QKRDvdRipper_loadToMain(path, destination, flag);
    };
    s.QC_QKRHeap_freeSystem = [](void* block) { ::QC_QKRHeap_freeSystem(block); };
    // Does nothing while there is no system heap. The group is cut to 8 bits, so 256 would select
    // group 0.
    s.QC_QKRHeap_setSystemGroup = [](int32_t group) {
        if (QKRHeap* heap = QC_QKRHeap_systemHeap()) QC_QKRHeap_setGroup(heap, static_cast<uint8_t>(group));
    };
    // Lists the root heap's blocks and returns its free total as 32 bits. Without a root heap it
    // lists nothing and returns 0, which a caller cannot tell from a full heap.
    s.QC_QKRHeap_dumpRoot = [] {
        QKRHeap* root = QC_QKRHeap_rootHeap();
        if (root == nullptr) return uint32_t{0};
        QC_QKRHeap_listBlocks(root);
        return static_cast<uint32_t>(QC_QKRHeap_freeTotal(root));
    };
    s.QC_QKRAramHeap_dump = [] { ::QC_QKRAramHeap_dump(QC_QKRAram_heap()); };
    s.QC_QUTException_setMapFile = [](const char* path) { ::QC_QUTException_setMapFile(path); };
    // The report's pad settings back to none chosen: every pad may scroll the report.
    s.QC_QUTException_clearPad = [] {
        if (QUTException* e = QC_QUTException_instance()) QC_QUTException_useAllPads(e);
    };
    // Gives exactly 0 or 1, and 0 when there is no exception handler; the null test comes first so
    // that the query never receives a null object.
    s.QC_QUTException_padConfigured = [] {
        QUTException* e = QC_QUTException_instance();
        return int32_t{e != nullptr && ::QC_QUTException_padConfigured(e) != 0};
    };
    // The console is looked up on each call instead of being kept, and while none exists the
    // request is dropped. The other system console entries below follow the same rule.
    s.QC_QUTConsole_scroll = [](int32_t lines) {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_scroll(c, lines);
    };
    s.QC_QUTConsole_scrollUpPage = [] {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_scrollUpPage(c);
    };
    s.QC_QUTConsole_scrollDownPage = [] {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_scrollDownPage(c);
    };
    // With no console the offset is 0, the same value as a real offset of 0.
    s.QC_QUTConsole_lineOffset = [] {
        QUTConsole* c = QC_QUTConsole_systemConsole();
        return c != nullptr ? ::QC_QUTConsole_lineOffset(c) : 0;
    };
    s.QC_QUTConsole_isVisible = [] {
        QUTConsole* c = QC_QUTConsole_systemConsole();
        return int32_t{c != nullptr && ::QC_QUTConsole_isVisible(c) != 0};
    };
    s.QC_QUTConsole_setVisible = [](int32_t flag) {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_setVisible(c, flag);
    };
    s.QC_QUTConsole_clear = [] {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_clear(c);
    };
    s.QC_QUTConsole_outputLines = [](int32_t n) {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_outputLines(c, n);
    };
    s.QC_QUTConsole_setOutput = [](uint32_t flags) {
        if (QUTConsole* c = QC_QUTConsole_systemConsole()) ::QC_QUTConsole_setOutput(c, static_cast<int32_t>(flags));
    };
    s.QC_drawConsoles = [](int32_t wait) { ::QC_drawConsoles(QC_consoleList(), wait); };
    s.QC_processBars_showTime = [](int32_t flag) { ::QC_processBars_showTime(QC_processBars(), flag); };
    s.QC_processBars_showHeap = [](int32_t flag) { ::QC_processBars_showHeap(QC_processBars(), flag); };
    s.QC_overlayPrinter_setVisible = [](int32_t flag) { ::QC_overlayPrinter_setVisible(QC_overlayPrinter(), flag); };
    // The divisor is cut to 16 bits, and the call is dropped while there is no display object.
    s.QC_QFWDisplay_setFrameRate = [](int32_t divisor) {
        if (QFWDisplay* d = QC_QFWDisplay_instance()) ::QC_QFWDisplay_setFrameRate(d, static_cast<uint16_t>(divisor));
    };
    // The reset watch is polled right after the pads are read, so a caller that stops using this
    // entry also stops this poll.
    s.QW_ReadPadsThrottled = [] {
        ::QW_ReadPadsThrottled();
        reset_watch_poll();
    };
    s.QC_QUTGamePad_copyAllStatus = [](uint8_t out[4][16]) { ::QC_QUTGamePad_copyAllStatus(out); };
    // The text arrives already formatted, so it is passed as an argument to "%s". Used as the
    // format itself, a percent sign in it would be read as a conversion.
    s.debug_print_at = [](int32_t x, int32_t y, const char* text) { ::debug_print_at(x, y, 1, "%s", text); };
    s.debug_callbacks_init = [] { ::debug_callbacks_init(); };
    // Priority and flags are 32 bits wide in the table but 8 in the fault client list; only their
    // low bytes arrive.
    s.debug_callback_add = [](FaultClient* client, FaultClientProc proc, const char* user, uint32_t mask,
                              int32_t priority, uint32_t flags) {
        fault_AddClient(client, proc, user, mask, static_cast<uint8_t>(priority), static_cast<uint8_t>(flags));
    };
    s.debug_read_exception_pad = [](uint32_t* pressed, uint32_t* held) {
        return ::debug_read_exception_pad(pressed, held);
    };
    s.debug_console_write = [](const char* text) { ::debug_console_printf("%s", text); };
    s.debug_wait_ms = [](uint32_t milliseconds) { ::debug_wait_ms(milliseconds); };
    s.thread_hang_report = [](const char* path, int32_t line) { ::thread_hang_report(path, line); };
    s.initial_menu_init = [] { ::initial_menu_init(); };
    s.dvderr_init = [] { ::dvderr_init(); };
    // Ending the boot screen means cleaning up the initial menu, while each boot screen frame
    // below is drawn by the disc error code and returns its result.
    s.bootscreen_end = [] { initial_menu_cleanup(); };
    s.bootscreen_frame = [] { return dvderr_draw(); };
}

} // namespace

EngineServices engine_program_table() {
    EngineServices s{};
    s.QW_Init2 = [] { ::QW_Init2(); };
    s.QW_Init3 = [] { ::QW_Init3(); };
    s.QW_SetFullFrame = [](int32_t flag) { ::QW_SetFullFrame(flag); };
    s.QC_QFWDisplay_setClearColor = [](uint8_t red, uint8_t green, uint8_t blue) {
        return ::QC_QFWDisplay_setClearColor(red, green, blue);
    };
    s.QC_QKRAram_copyToMain = [](uint32_t address, void* destination, uint32_t length) {
        (void)::QC_QKRAram_copyToMain(address, destination, length);
    };
    s.data_resource_aram = [](int32_t n) { return ::QW_DataResourceAram(n); };
    s.data_resource_size = [](int32_t n) { return ::QW_DataResourceSize(n); };
    s.bootflags_check_disc_version = [] { ::bootflags_check_disc_version(); };
    // Appends the logo to the list: take the write cursor, push the commands, then store the
    // advanced cursor as the new head. Without that last step the next commands would overwrite
    // the logo. The level is clamped before it is cut to a byte, so 300 gives 255 and -5 gives 0,
    // where a bare cast would turn 300 into 44.
    s.bootscreen_logo_draw = [](TwoEndArena* list, int32_t level) {
        GfxCommand* cursor = gfx_list_cursor(list);
        cursor = trademark_logo_push(cursor, static_cast<uint8_t>(std::clamp(level, 0, 255)));
        list->head = reinterpret_cast<uint8_t*>(cursor);
    };
    // The pattern byte and the four status records are static, so the addresses handed over stay
    // valid after the call returns. Repeated calls pass the same storage.
    s.pad_compat_init = [] {
        static uint8_t pattern;
        static PadCompatStatus status[4];
        ::pad_compat_init(nullptr, &pattern, status);
    };
    s.pad_compat_set_port_count = [](uint8_t count) { ::pad_compat_set_port_count(count); };
    s.pad_repeat_mask = [](int32_t pad) { return static_cast<uint16_t>(QC_QUTGamePad_repeatMask(pad)); };
    s.reset_watch_init = [] { ::reset_watch_init(); };
    // The three pointers only fit the table's signature; the engine's start call takes none of
    // them.
    s.reset_watch_start = [](void*, void*, void*) { ::reset_watch_start(); };
    s.reset_watch_set_mode = [](int32_t mode) { ::reset_watch_set_mode(mode); };
    s.reset_watch_request = [] { return reset_watch_kind(); };
    // The caller passes untyped pointers, which must really be a CompatTimer and an
    // OSMessageQueueObject. The message pointer travels as a 64-bit integer, and the times become
    // unsigned, so a negative countdown would turn into a very large one. The result of timer_set
    // is dropped.
    s.timer_post_message = [](void* timer, int64_t countdown, int64_t interval, void* queue, void* message) {
        (void)timer_set(static_cast<CompatTimer*>(timer), static_cast<uint64_t>(countdown),
                        static_cast<uint64_t>(interval), static_cast<OSMessageQueueObject*>(queue),
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(message)));
    };
    s.zazivuve_init = [] { ::zazivuve_init(); };
    s.zazivuve_cleanup = [] { ::zazivuve_cleanup(); };
    s.gfxemu_texture_cache_reset = [] { gfxemu_clear_texture_cache(); };
    s.gfxemu_begin_frame = [] { gfxemu_begin_frame(); };
    s.gfxemu_set_ucode_table = [](int32_t count, const UcodeEntry* entries) { gfxemu_set_ucode_table(count, entries); };
    s.gfxemu_select_ucode = [](const void* ucode) { gfxemu_select_ucode(ucode); };
    s.gfxemu_process_list = [](const GfxCommand* list) { gfxemu_process_list(list); };
    s.gfxemu_reset_gx_state = [] { gfxemu_reset_gx_state(); };
    s.ucode_3d_text = [] { return ucode_main_text(); };
    s.ucode_2d_text = [] { return ucode_2d_text(); };
    s.ucode_3d_data = [] { return ucode_main_data(); };
    s.ucode_2d_data = [] { return ucode_2d_data(); };
    // Fills the remaining entries of the same table, so it must run before the table is returned.
    install_engine_frame(s);
    return s;
}

EngineServices& engine_services() { return service_table<EngineServices, engine_program_table>(); }
// Replaces the whole table by copy, null entries included; the forwarders below do not check for
// null.
void install_engine_services(const EngineServices& table) { engine_services() = table; }

void QC_QUTException_clearPad(void) { engine_services().QC_QUTException_clearPad(); }
void debug_callback_add(FaultClient* client, FaultClientProc proc, const char* user, uint32_t mask, int32_t priority,
                        uint32_t flags) {
    engine_services().debug_callback_add(client, proc, user, mask, priority, flags);
}
// Formats here because the table's entry takes finished text. The buffer holds 511 characters and
// the closing zero; vsnprintf cuts longer text off without overrunning it.
void engine_console_printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engine_services().debug_console_write(text);
}
void bootscreen_end(void) { engine_services().bootscreen_end(); }
int32_t bootscreen_frame(void) { return engine_services().bootscreen_frame(); }
int32_t reset_watch_request(void) { return engine_services().reset_watch_request(); }
void bootscreen_logo_draw(TwoEndArena* list, int32_t level) { engine_services().bootscreen_logo_draw(list, level); }
uint16_t pad_repeat_mask(int32_t pad) { return engine_services().pad_repeat_mask(pad); }
void gfxemu_texture_cache_reset(void) { engine_services().gfxemu_texture_cache_reset(); }
// Works like engine_console_printf with a smaller buffer: at most 255 characters reach the screen.
void engine_print_at(int32_t x, int32_t y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engine_services().debug_print_at(x, y, text);
}

uint32_t data_resource_aram(int32_t n) { return engine_services().data_resource_aram(n); }
uint32_t data_resource_size(int32_t n) { return engine_services().data_resource_size(n); }
