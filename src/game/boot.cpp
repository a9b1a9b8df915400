/*
 * Takes the program from power-on to the game loop and runs the interrupt manager. boot_main sets
 * up the system, keeps its boot flags in the last word of os_app_nmi_buffer, and then calls
 * hot_start_next until it is null. main2 must have stored entry there before that loop is reached;
 * entry leads to mainproc, which creates the managers and stays in graph_proc until the game ends.
 * Interrupt messages arrive as numbers on one queue, and irq_handle_message passes them on to the
 * registered clients.
 */
#include "game/boot.h"

#include "game/debug_registers.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_land.h"
#include "game/save_bridge.h"
#include "game/svc_assets.h"
#include "game/svc_audio.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_os.h"
#include "game/svc_tovarin.h"
#include "console/dvd/dvd.h"
#include "console/os/compat.h"
#include "console/os/memory.h"
#include "console/os/message_queue.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/os/thread.h"
#include "console/os/time_base.h"
#include "static/compat/compat.h"
#include "static/debug/debug_callbacks.h"

#include <cstring>

// Word 15 holds the boot flags. After a restart all 16 words are copied back from the save region,
// which is how flags outlive a run.
uint32_t os_app_nmi_buffer[16];
// The next function for boot_main's loop to call; null ends the loop.
HotStartProc hot_start_next = nullptr;
int32_t screen_width = 0;
int32_t screen_height = 0;
void* copydate_text = nullptr;
void* boot_string_table = nullptr;

const char fault_reveal_prompt[] = "A+B+Z+L+Left, START BUTTON";

namespace {

constexpr uint32_t kStartVoiceBytes = 0x66A0;
constexpr uint32_t kStartVoiceLagMs = 2500;

bool g_booted = false;
// Starts at 1 so that the first boot_arena_report leaves the arena's contents alone; that call
// sets it to 0, and later calls clear the arena.
uint8_t g_arena_zero_skip = 1;

FaultClient g_fault_clients[6];

// The interrupt manager's one record.
struct IrqManager {
    // Clients receive the addresses of these three messages, not copies, so the messages have to
    // live as long as the manager.
    IrqMessage retrace_msg{1};
    IrqMessage prereset_msg{4};
    IrqMessage reset_msg{3};
    IrqClient* clients = nullptr;
    OSMessageQueueObject queue{};
    OSMessage queue_slots[8]{};
    OSThreadObject thread{};
    // 0 in normal running, 1 once a reset is announced, 2 once it is under way.
    int32_t phase = 0;
    int64_t prereset_time = 0;
    // One timer is enough, because each step of the reset sequence arms the next one only when its
    // own message is handled.
    CompatTimer alarm{};
    int64_t first_retrace = 0;
    int64_t retrace_interval = 0;
    uint32_t retrace_count = 0;
    bool started = false;
};
IrqManager g_irq;

struct RetraceNotice {
    OSMessageQueueObject* queue;
    int32_t message;
    int32_t retrace_count;
} g_retrace_notice;

alignas(16) uint8_t g_irq_stack[4096];
alignas(16) uint8_t g_spare_stack[4096];
alignas(16) uint8_t g_padmgr_stack[4096];
OSMessageQueueObject g_padmgr_queue;
OSMessage g_padmgr_slot[1];
OSMessageQueueObject g_client_queue;
OSMessage g_client_slots[10];
IrqClient g_client;

// The send does not block, so a client with a full queue misses the message instead of stalling
// the manager and the other clients.
void send_to_clients(IrqMessage* message) {
    for (IrqClient* c = g_irq.clients; c != nullptr; c = c->next)
        os_send_message(c->queue, message, OS_MESSAGE_NOBLOCK);
}

void irq_thread(void*) {
    for (;;) {
        OSMessage message = nullptr;
        os_receive_message(&g_irq.queue, &message, OS_MESSAGE_BLOCK);
        // The queue carries plain message numbers in its pointer-sized slots; they are never
        // dereferenced.
        irq_handle_message(static_cast<int32_t>(reinterpret_cast<intptr_t>(message)));
    }
}

void post_after(int64_t ticks, int32_t message) {
    engine_services().timer_post_message(&g_irq.alarm, ticks, 0, &g_irq.queue,
                                         reinterpret_cast<void*>(static_cast<intptr_t>(message)));
}

// 8-byte big-endian records of two words become 16-byte records: the words in host order and
// 8 zero bytes; from the last entry to the first, so no unread entry is overwritten.
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

} // namespace

// Lets boot_main run again. It also clears hot_start_next, so main2 has to be called after it, not
// before. The interrupt manager's record is left as it is, since its thread keeps running.
void boot_reset(void) {
    g_booted = false;
    g_arena_zero_skip = 1;
    hot_start_next = nullptr;
    copydate_text = nullptr;
    boot_string_table = nullptr;
    std::memset(os_app_nmi_buffer, 0, sizeof os_app_nmi_buffer);
}

void main2(void) {
    OSReport("「Hollowmere」main2 開始\n");
    hot_start_next = reinterpret_cast<HotStartProc>(&entry);
}

void audioFatalCallback(void) {
    OSReport("audioFatalCallback\033[m\n");
    dvd_report_fatal_error();
}

// First half of the sound start. The call sleeps for the full 2500 ms, and the voice buffer
// remains in use until sound_initial2 clears it.
void sound_initial(void) {
    // The work buffer is the boot voice buffer that the asset pass filled.
    Vx_Init(audioFatalCallback, nullptr, 0, boot_voice_buffer(), kBootVoiceBytes, 0);
    OSReport("sizeof(kestrova_hi_0)=%08x\n", kBootVoiceBytes);
    OSReport("実際のkestrova_hi_0.awのサイズ=%08x \n", kStartVoiceBytes);
    OSReport("起動音声のタイムラグまでスリープします(%dms)\n", static_cast<int>(kStartVoiceLagMs));
    os_services().delay_ms(kStartVoiceLagMs);
}

// Second half of the sound start: runs one audio update per retrace until the library is ready.
// The buffer is wiped only after that, because Vx_Init was given it as work memory.
void sound_initial2(void) {
    while (!Vx_IsReady()) {
        vi_wait_for_retrace();
        Vx_FrameUpdate();
    }
    std::memset(boot_voice_buffer(), 0, kBootVoiceBytes);
}

void boot_string_table_load(const char* path) {
    OSReport("ストリングテーブル読み込み開始\n");
    boot_string_table = engine_services().QC_QKRDvdRipper_loadToMain(path, nullptr, 1);
    // The string table is required, so a failed load is reported as a fatal disc error, unlike the
    // COPYDATE text, whose absence is only logged.
    if (boot_string_table == nullptr) dvd_report_fatal_error();
    OSReport("ストリングテーブル読み込み 完了\n");
}

void boot_arena_report(void) {
    OSReport("ARENA %08x-%08x\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(os_get_arena_lo())),
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(os_get_arena_hi())));
    os_set_arena_hi(os_get_arena_hi());
    OSReport("ARENA %08x-%08x\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(os_get_arena_lo())),
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(os_get_arena_hi())));
    if (!g_arena_zero_skip) {
        auto* lo = static_cast<uint8_t*>(os_get_arena_lo());
        auto* hi = static_cast<uint8_t*>(os_get_arena_hi());
        // Skips a null or empty arena, where the difference of the two pointers would give a
        // meaningless length.
        if (lo && hi > lo) std::memset(lo, 0, static_cast<size_t>(hi - lo));
    }
    g_arena_zero_skip = 0;
}

void boot_restart(void) { os_restart_system(1, boot_flags(), 1); }

// Works in place, so the table needs room for 16 bytes per entry: 5 entries grow from 40 to 80
// bytes, the last being read at offset 32 and written at 64. Both words are read before the write
// because entry 0 overlaps its own output.
void boot_widen_records(uint8_t* table, uint32_t count) {
    if (table == nullptr) return;
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t a = be32(table + i * 8), b = be32(table + i * 8 + 4);
        uint8_t* out = table + i * 16;
        std::memcpy(out, &a, 4);
        std::memcpy(out + 4, &b, 4);
        std::memset(out + 8, 0, 8);
    }
}

// Converts the loaded tables to host layout and must run once per load: a second pass over the
// same tables would widen wide records again and swap the position bytes back.
void boot_data_fixups(void) {
    const BootFixupTables tables = asset_services().boot_fixup_tables();
    boot_widen_records(tables.calendar_years, 5);
    boot_widen_records(tables.design_table, 4);
    boot_widen_records(tables.design_digits, 5);
    asset_swap_record_tables();
    if (tables.house_positions != nullptr) {
        // Each of the 202 records takes 12 bytes. Only the first two trade places, which turns a
        // big-endian 16-bit value into a little-endian one; the other ten stay.
        for (uint32_t i = 0; i < 202; ++i) {
            uint8_t* p = tables.house_positions + i * 12;
            const uint8_t t = p[0];
            p[0] = p[1];
            p[1] = t;
        }
    }
}

int32_t boot_main(int32_t, char**) {
    // A second call returns -1 until boot_reset has cleared the mark.
    if (g_booted) return -1;
    g_booted = true;
    install_save_bridge();
    OSReport("NDEBUG defined.\n");
    OSReport("_DEBUG not defined.\n");

    const int64_t boot_start = os_compat_get_count();
    os_init();
    std::memset(os_app_nmi_buffer, 0, sizeof os_app_nmi_buffer);
    // A reference into the buffer, so the copy from the save region below also restores the flags.
    uint32_t& flags = os_app_nmi_buffer[15];

    // Code 0 is a power-on and keeps the zeroed buffer. 0x80000000 is a restart and brings the
    // saved words back, if there is a save region. Any other code is logged and otherwise ignored,
    // so the flags start at zero there too.
    const uint32_t reset_code = OSGetResetCode();
    if (reset_code == 0) {
        OSReport("システムパワーオン\n");
    } else if (reset_code == 0x80000000u) {
        OSReport("リスタート\n");
        void* start = nullptr;
        void* end = nullptr;
        OSGetSaveRegion(&start, &end);
        OSReport("OSGetSaveRegion %08x %08x\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(start)),
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end)));
        if (start != nullptr) std::memcpy(os_app_nmi_buffer, start, sizeof os_app_nmi_buffer);
    } else {
        OSReport("ホットリセット\n");
        OSReport("OSGetResetCode=0x%08x\n", reset_code);
        OSReport("リリース版ではリセットコードを無視します\n");
    }
    engine_services().reset_watch_init();

    const bool dev_console = (os_get_console_type() & 0x10000000u) != 0;
    if (dev_console) {
        flags |= kBootDevMode;
    } else if (flags & kBootDevMode) {
        OSReport("デベロップメントモードに戻します。そしてリセット\033[m\n");
        boot_restart();
    }

    const DVDDiscId* disc = dvd_get_disc_id();
    // Without a disc ID the version counts as 0 and sets no flags. Version 0x99 passes both tests
    // below and gets the process bars as well as the two development disc flags.
    const uint8_t version = disc != nullptr ? disc->game_version : 0;
    if (version == 0x99) flags |= kBootProcessBars;
    if (version >= 0x90) {
        flags |= kBootDevDiscOverlay;
        OSReport("ZAZIVUVE2 ENABLE\n");
        flags |= kBootDevDisc;
    }
    OSReport("osAppNMIBuffer[15]=0x%08x\n", flags);

    // Finding kBootRan already set means the words came back from a run that had not cleared it,
    // which the log calls an abnormal reset. That boot gets the exemption; any other boot loses
    // it. The bit is then set again for the next start to find.
    if (flags & kBootRan) {
        flags = (flags & ~kBootRan) | kBootLectureExempt;
        OSReport("異常状態でのリセット検出ゆえ、ゴーベル免除フラグをセットしました\n");
    } else {
        flags &= ~kBootLectureExempt;
    }
    flags |= kBootRan;

    OSReport("「Hollowmere」ブートローダー開始\n");
    boot_arena_report();
    engine_services().QW_InitSystem();
    if (flags & kBootProcessBars) {
        const int32_t details = (flags & kBootDevDiscOverlay) ? 1 : 0;
        engine_services().QC_processBars_showTime(details);
        engine_services().QC_processBars_showHeap(details);
    }

    engine_services().QC_QUTException_setMapFile("/static.map");
    QC_QUTException_clearPad();
    engine_services().debug_callbacks_init();
    // The clients are registered by address, so they sit in a static array rather than on this
    // function's stack.
    debug_callback_add(&g_fault_clients[0], fault_loan_version, nullptr, 0, 10, 0x0E);
    debug_callback_add(&g_fault_clients[1], fault_reveal_wait, fault_reveal_prompt, kFaultRevealMask, 10, 0x0E);
    debug_callback_add(&g_fault_clients[2], fault_great, nullptr, 0, 10, 0x0E);
    debug_callback_add(&g_fault_clients[3], fault_scroll_help, nullptr, 0, 10, 0x09);
    debug_callback_add(&g_fault_clients[4], fault_console_scroller, nullptr, 0, 1, 0x09);
    debug_callback_add(&g_fault_clients[5], fault_empty, nullptr, 0, 0, 1);

    engine_services().QC_overlayPrinter_setVisible((flags & kBootDevDiscOverlay) ? 1 : 0);
    // 324 / 8 gives 40.5 counts per microsecond, so 81000 counts print as 2000 us. The value is
    // widened to 64 bits before the multiplication so that it does not overflow 32 bits.
    OSReport("InitialStartTime=%u us\n", static_cast<uint32_t>(static_cast<uint64_t>(boot_start) * 8 / 324));

    os_trace_report("[PC] boot: calling sound_initial...\n");
    sound_initial();
    os_trace_report("[PC] boot: calling initial_menu_init...\n");
    engine_services().initial_menu_init();
    os_trace_report("[PC] boot: calling dvderr_init...\n");
    engine_services().dvderr_init();
    os_trace_report("[PC] boot: calling sound_initial2...\n");
    sound_initial2();
    if (!dev_console) OSReport("以降OSReportを無効\n");

    os_trace_report("[PC] boot: loading COPYDATE...\n");
    OSReport("Loging COPYDATE\n");
    copydate_text = engine_services().QC_QKRDvdRipper_loadToMain("/COPYDATE", nullptr, 1);
    if (copydate_text == nullptr) OSReport("[PC] boot: COPYDATE not found, skipping fatal error\n");
    os_trace_report("[PC] boot: loading string table...\n");
    boot_string_table_load("/static.str");
    os_trace_report("[PC] boot: skipping REL module load (code is statically linked)\n");

    engine_services().QW_Init2();
    bootscreen_end();
    engine_services().QC_QKRHeap_setSystemGroup(5);
    // Has to come before the loop below, so that the game finds the tables already converted.
    boot_data_fixups();

    os_trace_report("[PC] boot: entering HotStartEntry loop (entry=%p)...\n", reinterpret_cast<void*>(hot_start_next));
    // Each function returns its successor as a plain pointer, hence the cast. entry returns null,
    // so the loop ends after it.
    while (hot_start_next != nullptr) {
        OSReport("ホットスタート(%08x)\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hot_start_next)));
        hot_start_next = reinterpret_cast<HotStartProc>(hot_start_next());
    }

    // The table is released only here because the game may use it for as long as the loop runs.
    if (boot_string_table != nullptr) {
        engine_services().QC_QKRHeap_freeSystem(boot_string_table);
        boot_string_table = nullptr;
    }
    OSReport("「Hollowmere」ブートローダー終了\n");
    engine_services().QW_Shutdown();
    return 0;
}

// The debug registers have to be created before the first debug_reg write. Returning null tells
// boot_main that nothing follows.
void* entry(void) {
    os_trace_report("[PC] entry() called\n");
    padmgr_init();
    debug_registers_create();
    debug_reg(1, 0) = 0;
    os_trace_report("[PC] entry: calling mainproc...\n");
    mainproc();
    return nullptr;
}

void mainproc(void) {
    screen_width = 320;
    screen_height = 240;
    os_trace_report("[PC] mainproc: QW_BeginFrame/EndFrame...\n");
    engine_services().QW_BeginFrame();
    engine_services().QW_EndFrame();
    os_compat_create_message_queue(&g_padmgr_queue, g_padmgr_slot, 1);
    os_compat_create_message_queue(&g_client_queue, g_client_slots, 10);
    os_trace_report("[PC] mainproc: CreateIRQManager...\n");
    // The stack is passed by its end, since it grows downward.
    CreateIRQManager(g_irq_stack + sizeof g_irq_stack, sizeof g_irq_stack, 18, 1);
    // Must follow CreateIRQManager, which empties the client list.
    irq_add_client(&g_client, &g_client_queue);
    std::memset(g_spare_stack, 0xEB, sizeof g_spare_stack);
    os_trace_report("[PC] mainproc: padmgr_Create...\n");
    padmgr_Create(&g_padmgr_queue, 7, 15, g_padmgr_stack + sizeof g_padmgr_stack);
    engine_services().QW_BeginFrame();
    engine_services().QW_EndFrame();
    os_compat_set_thread_priority(nullptr, 5);
    os_trace_report("[PC] mainproc: QW_Init3...\n");
    engine_services().QW_Init3();
    os_trace_report("[PC] mainproc: mMsg_aram_init2...\n");
    mMsg_aram_init2();
    os_trace_report("[PC] mainproc: mLd_StartFlagOn...\n");
    mLd_StartFlagOn();
    os_trace_report("[PC] mainproc: tovarin_mount_archive...\n");
    tovarin_mount_archive();
    os_trace_report("[PC] mainproc: QC_QKRAramHeap_dump...\n");
    engine_services().QC_QKRAramHeap_dump();
    // The loading steps above ran at priority 5 and the game loop runs at 13, both below the
    // interrupt manager's 18.
    os_compat_set_thread_priority(nullptr, 13);
    os_trace_report("[PC] mainproc: calling graph_proc directly (single-threaded)...\n");
    // Called directly on this thread, so mainproc, and with it the boot loop, goes on only when
    // the game has ended.
    graph_proc();
    os_trace_report("[PC] mainproc: graph_proc returned\n");
}

// A repeated call empties the client list and resets the phase and the count, so clients have to
// register again. The thread and queue from the first call stay in use, and the stack and priority
// passed later are ignored.
void CreateIRQManager(void* stack, uint32_t stack_size, int32_t priority, int32_t retrace_count) {
    g_irq.clients = nullptr;
    g_irq.phase = 0;
    g_irq.retrace_count = 0;
    g_retrace_notice = {&g_irq.queue, 666, retrace_count};
    // One queue and one manager thread for the whole run: the thread waits on the queue.
    if (g_irq.started) return;
    g_irq.started = true;
    os_init_message_queue(&g_irq.queue, g_irq.queue_slots, 8);
    if (os_compat_create_thread(&g_irq.thread, 9, irq_thread, nullptr, stack, stack_size,
                                static_cast<uint32_t>(priority)) == 0)
        os_compat_start_thread(&g_irq.thread);
}

void irq_add_client(IrqClient* client, OSMessageQueueObject* queue) {
    // Interrupts are off while the list changes, so that an interrupt cannot find it half linked.
    const int32_t level = os_disable_interrupts();
    client->queue = queue;
    client->next = g_irq.clients;
    g_irq.clients = client;
    os_restore_interrupts(level);
    // A client that joins during a reset is brought up to date: in phase 1 it gets the first
    // notice, in phase 2 both, in the order the earlier clients saw them.
    if (g_irq.phase >= 1) os_send_message(queue, &g_irq.prereset_msg, OS_MESSAGE_NOBLOCK);
    if (g_irq.phase > 1) os_send_message(queue, &g_irq.reset_msg, OS_MESSAGE_NOBLOCK);
}

int32_t irq_reset_phase(void) { return g_irq.phase; }

// Runs on the manager thread for each queued number. 666 is a retrace. 669 starts the reset
// sequence, which then drives itself through the timer: 671, 672 and 673.
void irq_handle_message(int32_t message) {
    switch (message) {
    case 666:
        if (g_irq.retrace_count == 0) {
            g_irq.first_retrace = os_get_time();
        } else if (g_irq.retrace_count == 1 && g_irq.retrace_interval == 0) {
            g_irq.retrace_interval = os_get_time() - g_irq.first_retrace;
        }
        g_irq.retrace_count += 1;
        send_to_clients(&g_irq.retrace_msg);
        break;
    case 669:
        g_irq.phase = 1;
        // The phase and its time are mirrored into the graph variables, so the two copies must
        // change together.
        graph_reset_phase = 1;
        g_irq.prereset_time = os_get_time();
        graph_reset_time = g_irq.prereset_time;
        // This wait is eight times as long as each of the two that follow.
        post_after(16200000, 671);
        send_to_clients(&g_irq.prereset_msg);
        break;
    case 671:
        g_irq.phase = 2;
        graph_reset_phase = 2;
        post_after(2025000, 672);
        send_to_clients(&g_irq.reset_msg);
        break;
    // Only arms the last step. 673 has no case of its own, so the sequence ends there with the
    // phase still at 2.
    case 672: post_after(2025000, 673); break;
    default: break;
    }
}
