/*
 * Surrounds the game core with recording and scripted services, and builds the states, fields,
 * towns and players that tests run it on. A FakeNeighbours comes first: its constructor installs
 * service tables whose functions log calls and answer from its public fields, and its destructor
 * puts quiet or program tables back. The shells then provide a play state, a player or a running
 * game state, while the fixtures and town helpers fill the field, the resources and the common
 * block. Nearly all of this goes through global tables and pointers, so objects of one kind must
 * not overlap, and nested ones must end in reverse order. Helpers that clear the common block have
 * to run before the ones that fill it.
 */
#include "support/game/game_harness.h"

#include "game/m_npc_island.h"

#include <gtest/gtest.h>

#include "support/game/quiet_tables.h"
#include "fixtures/town_world.h"
#include "game/m_player_anime.h"
#include "game/m_player_lib.h"
#include "game/m_player_services.h"

#include <cmath>

#include "console/clock/clock.h"
#include "game/m_clock.h"
#include "game/module_entry_points.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/player_records.h"
#include "game/m_npc_fields.h"
#include "game/native_fields.h"
#include "game/villager_record.h"
#include "game/svc_control.h"
#include "game/title.h"
#include "game/transition.h"
#include "game/debug_registers.h"
#include "game/game_arena.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/svc_audio.h"
#include "game/svc_disc.h"
#include "game/svc_menus.h"
#include "game/m_letter_template.h"
#include "game/m_npc_record.h"
#include "game/m_post_office.h"
#include "game/svc_messages.h"
#include "game/m_string.h"
#include "game/m_font.h"
#include "game/mail_letter.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_time.h"
#include "game/svc_player.h"
#include "game/padmgr.h"
#include "game/service_tables.h"
#include "game/svc_furniture.h"
#include "game/svc_os.h"
#include "game/svc_player.h"
#include "game/svc_tovarin.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace orv::game_test {

namespace {

// The service tables hold plain function pointers, so their lambdas capture nothing and reach the
// test's settings through this pointer. It is set by the FakeNeighbours constructor and is null
// outside its lifetime.
FakeNeighbours* g_fakes = nullptr;

// Drops the call when no fixture is active or when the test has switched recording off, so noisy
// set-up can be kept out of the log.
void rec(std::string_view call) {
    if (g_fakes && g_fakes->log.recording) g_fakes->log.add(std::string(call));
}
std::string num(int64_t v) { return std::to_string(v); }

// Begins with the quiet table, so an entry that is not replaced below keeps its quiet behaviour
// and leaves no trace in the log.
EngineServices fake_engine() {
    EngineServices s = quiet_engine();
    s.QW_InitSystem = [] { rec("QW_InitSystem"); };
    s.QW_Shutdown = [] { rec("QW_Shutdown"); };
    s.QW_BeginFrame = [] { rec("QW_BeginFrame"); };
    // Each read first applies one scripted frame, which may set several pads, and then copies the
    // status of four pads of 16 bytes. Once the script is empty the last status stays, so a button
    // left down in the final frame remains down.
    s.QC_QUTGamePad_copyAllStatus = [](uint8_t out[4][16]) {
        if (!g_fakes->pad_script.empty()) {
            for (const auto& f : g_fakes->pad_script.front()) g_fakes->set_pad(f.pad, f.buttons, f.x, f.y, f.cx, f.cy);
            g_fakes->pad_script.pop_front();
        }
        std::memcpy(out, g_fakes->pad_status, 64);
    };
    s.pad_repeat_mask = [](int32_t pad) { return g_fakes->repeat_mask[pad]; };
    s.QW_EndFrame = [] { rec("QW_EndFrame"); };
    s.QC_QFWDisplay_setClearColor = [](uint8_t r, uint8_t g, uint8_t b) -> int32_t {
        rec("setClearColor(" + num(r) + "," + num(g) + "," + num(b) + ")");
        return 1;
    };
    s.QW_SetLowResScreen = [](int32_t f) { rec("QW_SetLowResScreen(" + num(f) + ")"); };
    s.QW_SetFieldScreen = [](int32_t f) { rec("QW_SetFieldScreen(" + num(f) + ")"); };
    s.QW_Init2 = [] { rec("QW_Init2"); };
    s.QW_Init3 = [] { rec("QW_Init3"); };
    // The returned pointer leads into the fixture's own bytes: the file map keeps ownership, the
    // caller may change the contents, and the pointer lasts only as long as that entry is left
    // alone. An unknown path is logged too and then gives null.
    s.QC_QKRDvdRipper_loadToMain = [](const char* path, void*, int32_t) -> void* {
        rec(std::string("loadToMain(") + path + ")");
        auto it = g_fakes->disc_files.find(path);
        if (it == g_fakes->disc_files.end()) return nullptr;
        return it->second.data();
    };
    s.QC_QKRHeap_freeSystem = [](void*) { rec("QC_QKRHeap_freeSystem"); };
    s.QC_QKRHeap_setSystemGroup = [](int32_t g) { rec("setSystemGroup(" + num(g) + ")"); };
    s.QC_QKRHeap_dumpRoot = [] {
        rec("QC_QKRHeap_dumpRoot");
        return uint32_t{0x1234};
    };
    s.QC_QKRAramHeap_dump = [] { rec("QC_QKRAramHeap_dump"); };
    s.QC_QUTException_setMapFile = [](const char* path) { rec(std::string("setMapFile(") + path + ")"); };
    s.QC_QUTException_clearPad = [] { rec("QC_QUTException_clearPad"); };
    s.debug_callbacks_init = [] { rec("debug_callbacks_init"); };
    s.debug_callback_add = [](FaultClient*, FaultClientProc proc, const char* user, uint32_t mask, int32_t priority,
                              uint32_t flags) {
        rec("debug_callback_add");
        g_fakes->fault_clients.push_back({proc, user, mask, priority, flags});
    };
    // Hands out one scripted pair per call. With an empty queue it answers -1 and leaves both
    // outputs as they were.
    s.debug_read_exception_pad = [](uint32_t* pressed, uint32_t* held) {
        rec("debug_read_exception_pad");
        if (g_fakes->exception_pad.empty()) return int32_t{-1};
        auto [p, h] = g_fakes->exception_pad.front();
        g_fakes->exception_pad.pop_front();
        *pressed = p;
        *held = h;
        return int32_t{0};
    };
    s.debug_console_write = [](const char* text) { g_fakes->printed.emplace_back(text); };
    s.debug_wait_ms = [](uint32_t ms) { rec("debug_wait_ms(" + num(ms) + ")"); };
    s.QC_QUTConsole_setVisible = [](int32_t f) { rec("console_setVisible(" + num(f) + ")"); };
    s.QC_processBars_showTime = [](int32_t f) { rec("showTime(" + num(f) + ")"); };
    s.QC_processBars_showHeap = [](int32_t f) { rec("showHeap(" + num(f) + ")"); };
    s.QC_overlayPrinter_setVisible = [](int32_t f) { rec("overlayPrinter(" + num(f) + ")"); };
    s.QC_QFWDisplay_setFrameRate = [](int32_t d) { rec("setFrameRate(" + num(d) + ")"); };
    s.thread_hang_report = [](const char* path, int32_t line) {
        rec(std::string("hang(") + path + ":" + num(line) + ")");
    };
    s.initial_menu_init = [] { rec("initial_menu_init"); };
    s.dvderr_init = [] { rec("dvderr_init"); };
    s.bootscreen_end = [] { rec("bootscreen_end"); };
    // An empty script answers 0; otherwise each call uses up one scripted value.
    s.bootscreen_frame = [] {
        if (g_fakes->bootscreen_frames.empty()) return int32_t{0};
        const int32_t v = g_fakes->bootscreen_frames.front();
        g_fakes->bootscreen_frames.pop_front();
        return v;
    };
    s.bootflags_check_disc_version = [] { rec("bootflags_check_disc_version"); };
    s.reset_watch_init = [] { rec("reset_watch_init"); };
    s.reset_watch_start = [](void*, void*, void*) { rec("reset_watch_start"); };
    s.reset_watch_set_mode = [](int32_t mode) { rec("reset_watch_set_mode(" + num(mode) + ")"); };
    s.pad_compat_init = [] { rec("pad_compat_init"); };
    s.pad_compat_set_port_count = [](uint8_t n) { rec("pad_compat_set_port_count(" + num(n) + ")"); };
    s.reset_watch_request = []() -> int32_t { return g_fakes->reset_request; };
    s.QW_SetFullFrame = [](int32_t flag) { rec("QW_SetFullFrame(" + num(flag) + ")"); };
    s.bootscreen_logo_draw = [](TwoEndArena*, int32_t level) { rec("bootscreen_logo_draw(" + num(level) + ")"); };
    s.gfxemu_texture_cache_reset = [] { rec("gfxemu_texture_cache_reset"); };
    // The list is copied out at once, because its commands live in graph buffers that a later
    // frame sets up again. Walking is optional, and the submission itself is logged either way.
    s.gfxemu_process_list = [](const GfxCommand* list) {
        rec("gfxemu_process_list");
        if (g_fakes->walk_submitted) g_fakes->submitted.push_back(walk_gfx(list));
    };
    s.debug_print_at = [](int32_t x, int32_t y, const char* text) {
        g_fakes->printed.push_back(num(x) + "," + num(y) + ":" + text);
    };
    // Resource n is given the address (n + 1) << 24, so resource 0 does not share the value 0 that
    // means "not there". Resource 2 begins at 0x03000000, and the low 24 bits are left for the
    // offset inside it.
    s.data_resource_aram = [](int32_t n) -> uint32_t {
        return g_fakes->data_resources.count(n) ? static_cast<uint32_t>(n + 1) << 24 : 0;
    };
    s.data_resource_size = [](int32_t n) -> uint32_t {
        const auto it = g_fakes->data_resources.find(n);
        return it != g_fakes->data_resources.end() ? static_cast<uint32_t>(it->second.size()) : 0;
    };
    // The destination is zeroed first, so whatever lies past the resource's end reads as 0. From a
    // 10-byte resource, a copy of 16 bytes at offset 8 brings 2 bytes and leaves 14 zeros. An
    // unknown resource or an offset at or past the end gives zeros throughout.
    s.QC_QKRAram_copyToMain = [](uint32_t address, void* destination, uint32_t length) {
        rec("aram_copy(" + num(address >> 24 ? (address >> 24) - 1 : -1) + "," + num(address & 0xFFFFFF) + "," +
            num(length) + ")");
        std::memset(destination, 0, length);
        const auto it = g_fakes->data_resources.find(static_cast<int>(address >> 24) - 1);
        if (it == g_fakes->data_resources.end()) return;
        const uint32_t offset = address & 0xFFFFFF;
        if (offset >= it->second.size()) return;
        const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(it->second.size()) - offset);
        std::memcpy(destination, it->second.data() + offset, n);
    };
    return s;
}

AudioServices fake_audio() {
    AudioServices s = quiet_audio();
    // Keeps both the address of the work block and a copy of its bytes as they stood at this call,
    // so a test can still check them after the caller reuses the block. A null block copies
    // nothing.
    s.Vx_Init = [](void (*)(), const void*, int32_t, void* work, uint32_t size, int32_t) {
        rec("Vx_Init(" + num(size) + ")");
        g_fakes->sound_work = static_cast<const uint8_t*>(work);
        g_fakes->sound_work_bytes.assign(g_fakes->sound_work, g_fakes->sound_work + (work != nullptr ? size : 0));
    };
    // The counter drops with each question: a start value of 2 answers 0, 0 and then 1, and keeps
    // answering 1 afterwards.
    s.Vx_IsReady = [] {
        rec("Vx_IsReady");
        return int32_t{g_fakes->sound_ready_after-- <= 0 ? 1 : 0};
    };
    s.Vx_FrameUpdate = [] { rec("Vx_FrameUpdate"); };
    s.Vx_StartStep = [] { rec("Vx_StartStep"); };
    // An empty script means the start-up is done, so tests that do not care about it are not held
    // up.
    s.Vx_StartupDone = [] {
        if (g_fakes->startup_done.empty()) return int32_t{1};
        const int32_t v = g_fakes->startup_done.front();
        g_fakes->startup_done.pop_front();
        return v;
    };
    s.Vx_AllPlayersIdle = [] { return g_fakes->all_players_idle; };
    s.Vx_AllSlotsIdle = [] { return g_fakes->all_slots_idle; };
    s.Vx_MusicPlayersIdle = [] { return g_fakes->music_players_idle; };
    s.Vx_ClearScene = [] { rec("Vx_ClearScene"); };
    s.Vx_Stop = [] { rec("Vx_Stop"); };
    s.Vx_Suspend = [] { rec("Vx_Suspend"); };
    s.Vx_Restart = [] { rec("Vx_Restart"); };
    s.Vx_SetSceneMode = [](int32_t scene) { rec("Vx_SetSceneMode(" + num(scene) + ")"); };
    s.Vx_SetOutputMode = [](int32_t mode) { rec("Vx_SetOutputMode(" + num(mode) + ")"); };
    s.Vx_SetMasterVolume = [](float volume, int32_t fade) {
        rec("Vx_SetMasterVolume(" + std::to_string(volume) + "," + num(fade) + ")");
    };
    s.Vx_MusicRequestKind1 = [](int32_t song) { rec("Vx_MusicRequestKind1(" + num(song) + ")"); };
    s.Vx_MusicRequestKind2 = [](int32_t song) { rec("Vx_MusicRequestKind2(" + num(song) + ")"); };
    s.Vx_MusicRequestKind3 = [](int32_t fade) { rec("Vx_MusicRequestKind3(" + num(fade) + ")"); };
    s.Vx_SystemSeStart = [](uint16_t number) { rec("Vx_SystemSeStart(" + num(number) + ")"); };
    s.Vx_SetEnvironmentSound = [](int32_t kind) { rec("Vx_SetEnvironmentSound(" + num(kind) + ")"); };
    s.Vx_SubMusicStart = [](uint16_t piece) { rec("Vx_SubMusicStart(" + num(piece) + ")"); };
    s.Vx_MessageVoice = [](int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size,
                           int32_t mode) {
        rec("Vx_MessageVoice(" + num(code) + "," + num(extension) + "," + num(look_ahead) + "," + num(talker) + "," +
            num(size) + "," + num(mode) + ")");
    };
    s.Vx_SubMusicStop = [](uint16_t piece) { rec("Vx_SubMusicStop(" + num(piece) + ")"); };
    s.Vx_StreamStart = [](uint16_t number, const uint8_t*) -> int32_t {
        rec("Vx_StreamStart(" + num(number) + ")");
        return 0;
    };
    // The distance is logged as a whole number, cut toward zero (12.9 becomes 12), which keeps the
    // expected text free of float formatting. The other positional sounds below follow the same
    // form.
    s.Vx_SourceSeStart = [](uint16_t n, uint16_t a, float d) {
        rec("Vx_SourceSeStart(" + num(n) + "," + num(a) + "," + num(static_cast<int64_t>(d)) + ")");
    };
    s.Vx_SeStartByKind = [](int32_t index, uint16_t a, float d) {
        rec("Vx_SeStartByKind(" + num(index) + "," + num(a) + "," + num(static_cast<int64_t>(d)) + ")");
    };
    s.Vx_MusicFromPosition = [](uint16_t a, float d, int32_t value, int32_t kind, const void*) {
        rec("Vx_MusicFromPosition(" + num(a) + "," + num(static_cast<int64_t>(d)) + "," + num(value) + "," + num(kind) +
            ")");
    };
    s.Vx_SourceLevelStart = [](const void*, uint16_t n, uint16_t a, float d) {
        rec("Vx_SourceLevelStart(" + num(n) + "," + num(a) + "," + num(static_cast<int64_t>(d)) + ")");
    };
    s.Vx_ObjectSoundMove = [](const void*, int32_t v, uint16_t a, float d) {
        rec("Vx_ObjectSoundMove(" + num(v) + "," + num(a) + "," + num(static_cast<int64_t>(d)) + ")");
    };
    s.Vx_TrainSoundLevel = [](float v, const void*, uint16_t ea, float ed, const void*, uint16_t ca, float cd) {
        rec("Vx_TrainSoundLevel(" + num(static_cast<int64_t>(v)) + "," + num(ea) + "," + num(static_cast<int64_t>(ed)) +
            "," + num(ca) + "," + num(static_cast<int64_t>(cd)) + ")");
        return 0.0f;
    };
    s.Vx_TrainSoundMode = [](int32_t event) { rec("Vx_TrainSoundMode(" + num(event) + ")"); };
    // Answers 1 just for the sources the test has listed as new; the angle and distance are
    // ignored and not logged.
    s.Vx_SourceTrackedStart = [](const void* o, uint16_t n, uint16_t, float) -> int32_t {
        rec("Vx_SourceTrackedStart(" + num(n) + ")");
        return g_fakes->new_chirps.count(o) ? 1 : 0;
    };
    s.Vx_ObjectSoundStart = [](const void*, uint8_t v, uint8_t p) {
        rec("Vx_ObjectSoundStart(" + num(v) + "," + num(p) + ")");
    };
    s.Vx_ObjectSoundStop = [](const void*) { rec("Vx_ObjectSoundStop"); };
    // A source without a scripted level answers -1, and one without a scripted state answers 255
    // below, so neither is mistaken for a level or state of 0.
    s.Vx_ObjectSoundLevel = [](const void* o) {
        const auto it = g_fakes->object_sound_levels.find(o);
        return it != g_fakes->object_sound_levels.end() ? it->second : -1.0f;
    };
    s.Vx_ObjectSoundState = [](const void* o) {
        const auto it = g_fakes->object_sound_states.find(o);
        return it != g_fakes->object_sound_states.end() ? it->second : uint8_t{255};
    };
    return s;
}

} // namespace

// Compares the whole text, arguments included: "delay_ms(5)" does not match a search for
// "delay_ms". Use starting() when the arguments may vary.
int CallLog::count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls_) n += c == name;
    return n;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
// The calls come back as copies in the order they were logged.
std::vector<std::string> CallLog::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

FakeNeighbours* FakeNeighbours::active() { return g_fakes; }

namespace {
// The pointer source found at construction, put back by the destructor. There is one place for it,
// so a second fixture built inside the first would overwrite it.
const hmts::GamePointerState* (*g_saved_pointer_source)(void) = nullptr;
} // namespace

// Publishes the fixture before it installs anything, because the installed functions read it
// through g_fakes. The tables for engine, audio, system, disc, assets and archive mounting start
// out quiet, while those for messages, furniture, player, control and menus start from the
// program's own entries. For the latter, an entry not replaced below runs program code.
FakeNeighbours::FakeNeighbours() {
    g_fakes = this;
    g_saved_pointer_source = pad_pointer_source;
    // The cast gives the lambda a return type of pointer to const, which must match exactly for
    // the lambda to convert to this function pointer type.
    pad_pointer_source = [] { return static_cast<const hmts::GamePointerState*>(&g_fakes->pointer); };
    install_engine_services(fake_engine());
    install_audio_services(fake_audio());
    OsServices os = quiet_os();
    os.os_get_memory_size = [](uint32_t* size, uint32_t* second, uint32_t* third) {
        if (size) *size = g_fakes->memory_size;
        if (second) *second = g_fakes->memory_size;
        if (third) *third = 0;
    };
    os.delay_ms = [](uint32_t ms) { rec("delay_ms(" + num(ms) + ")"); };
    install_os_services(os);
    DiscServices disc = quiet_disc();
    disc.pc_save_buffers_alloc = [] { rec("pc_save_buffers_alloc"); };
    disc.dvd_disc_ready = []() -> int32_t { return g_fakes->disc_ready; };
    install_disc_services(disc);
    AssetServices assets = quiet_assets();
    assets.boot_fixup_tables = [] { return g_fakes->fixups; };
    assets.asset_swap_record_tables = [] { rec("asset_swap_record_tables"); };
    install_asset_services(assets);
    MessageServices messages = message_program_table();
    messages.mMsg_aram_init2 = [] { rec("mMsg_aram_init2"); };
    messages.item_icon_kind = [](uint16_t item) -> int32_t {
        const auto it = g_fakes->icon_kinds.find(item);
        return it != g_fakes->icon_kinds.end() ? it->second : 0;
    };
    messages.event_get_demo_play_no = []() -> int32_t { return g_fakes->demo_play_no; };
    messages.event_set_demo_play_no = [](int32_t value) {
        rec("event_set_demo_play_no(" + num(value) + ")");
        g_fakes->demo_play_no = value;
    };
    messages.npc_work_record_clear = [] { rec("npc_work_record_clear"); };
    messages.npc_departed_record_clear = [] { rec("npc_departed_record_clear"); };
    messages.npc_clear_slots = [](int32_t, int32_t) { rec("npc_clear_slots"); };
    messages.npc_records_from_list = [](const uint8_t* list) {
        rec("npc_records_from_list(" + num(list != nullptr ? list[0] : -1) + ")");
    };
    messages.npc_home_positions = [] { rec("npc_home_positions"); };
    messages.mail_clear_all = [](uint8_t*, int32_t count) { rec("mail_clear_all(" + num(count) + ")"); };
    messages.mail_kept_letter_clear = [](uint8_t*) { rec("mail_kept_letter_clear"); };
    messages.npc_id_clear = [](uint8_t*) { rec("npc_id_clear"); };
    messages.npc_memory_ref_clear = [](uint8_t*) { rec("npc_memory_ref_clear"); };
    messages.font_list_prepare = [](GraphContext*) { rec("font_list_prepare"); };
    // Returns the test's own storage for the pair of type and kind, so what the game writes into a
    // slot can be read back there. A pair that was not set up gives null.
    messages.event_slot_data = [](int32_t type, int32_t kind) -> uint8_t* {
        auto it = g_fakes->event_slots.find({type, kind});
        return it == g_fakes->event_slots.end() ? nullptr : it->second;
    };
    messages.npc_record_binder = [](Actor* actor, int32_t slot) { rec("npc_record_binder(" + num(slot) + ")"); };
    messages.mMsg_play_init = []() { rec("mMsg_play_init"); };
    messages.mMsg_play_cleanup = []() { rec("mMsg_play_cleanup"); };
    messages.mMsg_frame = [](PlayState* play) { rec("mMsg_frame"); };
    messages.mMsg_draw = [](PlayState* play) { rec("mMsg_draw"); };
    messages.mMsg_get_window = []() -> message_window* {
        rec("mMsg_get_window");
        return nullptr;
    };
    messages.mMsg_is_closed = [](message_window* window) -> int32_t { return g_fakes->message_closed; };
    messages.demo_reset = []() { rec("demo_reset"); };
    messages.demo_frame = []() { rec("demo_frame"); };
    messages.demo_request_count_clear = []() { rec("demo_request_count_clear"); };
    messages.demo_is_active = []() -> int32_t { return g_fakes->demo_active; };
    messages.event_setup_start = [](void* record) { rec("event_setup_start"); };
    messages.event_manager_frame = [](void* record) { rec("event_manager_frame"); };
    messages.event_item_sweep = []() { rec("event_item_sweep"); };
    messages.npc_event_slots_clear = []() { rec("npc_event_slots_clear"); };
    messages.npc_special_slots_clear = []() { rec("npc_special_slots_clear"); };
    messages.npc_environment_step = []() { rec("npc_environment_step"); };
    // A cleared letter is all zeros except for its status of 255, the mark by which
    // mail_find_empty recognises a free place. Zeroing alone would make the letter count as taken.
    messages.mail_clear = [](uint8_t* letter) {
        std::memset(letter, 0, kMailLetterBytes);
        letter[kMailStatus] = 255;
    };
    messages.mail_find_empty = [](const uint8_t* letters, int32_t count) -> int32_t {
        for (int32_t i = 0; i < count; i++)
            if (letters[i * kMailLetterBytes + kMailStatus] == 255) return i;
        return -1;
    };
    // Uses memmove, so a letter may be copied onto itself or onto an overlapping place without
    // damage.
    messages.mail_copy = [](uint8_t* dest, const uint8_t* src) {
        rec("mail_copy");
        std::memmove(dest, src, kMailLetterBytes);
    };
    // A person field is 20 bytes of identity followed by a kind byte. The kind is 0 here, while
    // mail_set_sender_npc writes 1 into the same byte and leaves the identity alone.
    messages.mail_set_person = [](uint8_t* field, const uint8_t* id) {
        std::memcpy(field, id, 20);
        field[20] = 0;
    };
    messages.mail_set_sender_npc = [](uint8_t* letter, const uint8_t* npc_id) {
        rec("mail_set_sender_npc");
        letter[kMailSender + 20] = 1;
    };
    // The text has no ending 0, so its length decides how much goes into the log.
    messages.text_set_letter_word = [](int32_t index, const uint8_t* text, int32_t length) {
        rec("text_set_letter_word(" + num(index) + "," +
            std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) + ")");
    };
    // Leaves the letter's text alone and sets the header position to 3, where the wide form sets
    // 5. The position alone therefore tells a test which of the two was called.
    messages.text_fill_letter = [](uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body,
                                   int32_t number) {
        rec("text_fill_letter(" + num(number) + ")");
        *header_position = 3;
    };
    messages.text_fill_letter_wide = [](uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body,
                                        int32_t number) {
        rec("text_fill_letter_wide(" + num(number) + ")");
        *header_position = 5;
    };
    messages.npc_kind_of_id = [](uint16_t id) -> int32_t { return g_fakes->npc_kind; };
    messages.npc_name_from_resource = [](uint8_t* out, uint8_t index) { std::memcpy(out, "VILLAGER", 8); };
    messages.shop_random_paper = []() -> int32_t { return g_fakes->random_paper; };
    // Writes 16 bytes with no ending 0: shorter names are filled up with blanks, longer ones are
    // cut, and an item without a name becomes all blanks.
    messages.item_name_get = [](uint8_t* text, uint16_t item) {
        const auto it = g_fakes->item_names.find(item);
        const std::string name = it != g_fakes->item_names.end() ? it->second : std::string();
        for (size_t i = 0; i < 16; i++) text[i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
    };
    messages.event_player_flag_a = []() -> int32_t { return g_fakes->event_flag_a; };
    messages.event_player_flag_b = []() -> int32_t { return g_fakes->event_flag_b; };
    messages.event_player_flag_c = []() -> int32_t { return g_fakes->event_flag_c; };
    messages.npc_room_setup = [](const void*, uint16_t first) { rec("npc_room_setup(" + num(first) + ")"); };
    messages.npc_refresh_layouts = [](const void*, uint16_t first) { rec("npc_refresh_layouts(" + num(first) + ")"); };
    // Layouts are found by villager and layout index together; a pair that was not scripted
    // answers -1 rather than a usable layout number.
    messages.npc_room_layout_no = [](uint16_t id, int32_t n) -> int32_t {
        const auto it = g_fakes->npc_room_layouts.find({id, n});
        return it != g_fakes->npc_room_layouts.end() ? it->second : -1;
    };
    messages.npc_guest_register = [](uint16_t guest, uint16_t id, uint16_t clothing) -> int32_t {
        rec("npc_guest_register(" + num(guest) + "," + num(id) + "," + num(clothing) + ")");
        return 1;
    };
    // An item with no scripted result is picked up as itself.
    messages.item_pickup_result = [](uint16_t item) -> uint16_t {
        const auto it = g_fakes->pickup_results.find(item);
        return it != g_fakes->pickup_results.end() ? it->second : item;
    };
    // Fills the given length with the string and then blanks, without an ending 0. An unknown
    // number gives blanks, so a forgotten string shows up as empty text and not as an error.
    messages.string_get = [](uint8_t* destination, int32_t length, int32_t n) {
        const auto it = g_fakes->strings.find(n);
        const std::string text = it != g_fakes->strings.end() ? it->second : std::string();
        for (int32_t i = 0; i < length; i++)
            destination[i] = i < static_cast<int32_t>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    };
    messages.mMsg_set_insert_word = [](int32_t slot, const uint8_t* text, int32_t length) {
        g_fakes->insert_words[slot] = std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    };
    // The day steps and set-ups that the start data and the catch-up call, recorded by name.
    messages.npc_forget_departed_players = [] { rec("npc_forget_departed_players"); };
    messages.npc_move_out_check = [] { rec("npc_move_out_check"); };
    messages.event_flags_reset = [] { rec("event_flags_reset"); };
    messages.mail_milestone_letters = [] { rec("mail_milestone_letters"); };
    messages.event_close_pending_entry = [] { rec("event_close_pending_entry"); };
    messages.npc_move_in_step = [] { rec("npc_move_in_step"); };
    messages.npc_homes_refresh = [] { rec("npc_homes_refresh"); };
    messages.npc_spot_table_reset = [] { rec("npc_spot_table_reset"); };
    messages.npc_clothing_gift_step = [] { rec("npc_clothing_gift_step"); };
    messages.event_pending_expire = [] { rec("event_pending_expire"); };
    messages.event_records_expire = [] { rec("event_records_expire"); };
    messages.npc_day_update_all = [] { rec("npc_day_update_all"); };
    messages.npc_day_schedule_choose = [] { rec("npc_day_schedule_choose"); };
    messages.npc_deliver_pending_gifts = [] { rec("npc_deliver_pending_gifts"); };
    messages.npc_letters_day_step = [] { rec("npc_letters_day_step"); };
    messages.npc_departed_letters_send = [] { rec("npc_departed_letters_send"); };
    messages.event_clear_pending = [] { rec("event_clear_pending"); };
    messages.event_records_clear = [] { rec("event_records_clear"); };
    messages.event_player_flag_c_clear = [] { rec("event_player_flag_c_clear"); };
    messages.event_player_flag_c_set = [] { rec("event_player_flag_c_set"); };
    messages.npc_work_record_settle = [](uint8_t*) { rec("npc_work_record_settle"); };
    messages.npc_new_town_setup = [](int32_t flag) { rec("npc_new_town_setup(" + num(flag) + ")"); };
    messages.event_setup_new_town = [](void*) { rec("event_setup_new_town"); };
    messages.event_records_init = [](uint8_t*) { rec("event_records_init"); };
    messages.npc_choose_slot = [](uint8_t*, uint8_t*, int32_t count) { rec("npc_choose_slot(" + num(count) + ")"); };
    // True when at least one bit of the mask is among the scripted changes.
    messages.event_changed_test = [](uint32_t mask) -> int32_t { return (g_fakes->event_change & mask) != 0; };
    install_message_services(messages);
    FurnitureServices furniture = furniture_program_table();
    // An item whose size was not set answers -1, which is distinct from a size class of 0.
    furniture.furniture_item_size_class = [](uint16_t code) -> int32_t {
        const auto it = g_fakes->furniture_sizes.find(code);
        return it != g_fakes->furniture_sizes.end() ? it->second : -1;
    };
    furniture.furniture_reload_banks = [] { rec("furniture_reload_banks"); };
    furniture.furniture_table_present = []() -> int32_t { return g_fakes->furniture_present; };
    // The placement record is not written here; only the scripted value tells the caller the
    // outcome.
    furniture.furniture_place_in_front = [](PlayState*, uint16_t item, FurniturePlacement*) -> int32_t {
        rec("furniture_place_in_front(" + num(item) + ")");
        return g_fakes->furniture_place_value;
    };
    furniture.furniture_queue_place = [](PlayState*, uint16_t item, int32_t value,
                                         const FurniturePlacement*) -> int32_t {
        rec("furniture_queue_place(" + num(item) + "," + num(value) + ")");
        return 1;
    };
    install_furniture_services(furniture);
    PlayerServices player = player_program_table();
    player.player_lib_action_condition = [](PlayState*) -> int32_t { return g_fakes->player_action_condition; };
    player.player_lib_tool_action = [](PlayState*) -> int32_t { return g_fakes->player_tool_action; };
    player.player_lib_request_service_2 = [](PlayState*) { rec("player_lib_request_service_2"); };
    player.player_lib_model_bank_set = [](PlayState*) { rec("player_lib_model_bank_set"); };
    player.player_lib_clothing_texture_bank = [](PlayState*, int32_t slot, int32_t offset) {
        rec("player_lib_clothing_texture_bank(" + num(slot) + "," + num(offset) + ")");
    };
    player.player_lib_clothing_palette_bank = [](PlayState*, int32_t slot, int32_t offset) {
        rec("player_lib_clothing_palette_bank(" + num(slot) + "," + num(offset) + ")");
    };
    player.player_lib_work_bank = [](PlayState*) { rec("player_lib_work_bank"); };
    player.player_lib_scene_setup = [](PlayState*, int32_t offset, int32_t slot) {
        rec("player_lib_scene_setup(" + num(offset) + "," + num(slot) + ")");
    };
    player.player_lib_wide_view_active = []() -> int32_t { return g_fakes->wide_view; };
    player.player_lib_action = [](PlayState* play) -> int32_t { return g_fakes->player_action; };
    player.player_lib_requested_action = [](PlayState* play) -> int32_t { return g_fakes->player_requested_action; };
    player.player_lib_status = [](PlayState* play) -> uint8_t { return g_fakes->player_status; };
    player.player_lib_scene_reset = []() { rec("player_lib_scene_reset"); };
    player.player_lib_scene_cleanup = []() { rec("player_lib_scene_cleanup"); };
    player.player_lib_demo_value_set = [](int32_t value) { rec("player_lib_demo_value_set(" + num(value) + ")"); };
    player.player_lib_demo_pad_set = [](uint16_t b1, uint16_t b2, int8_t x, int8_t y) {
        rec("player_lib_demo_pad_set(" + num(b1) + "," + num(b2) + "," + num(x) + "," + num(y) + ")");
    };
    player.player_lib_clock_display_state = []() -> int32_t { return g_fakes->clock_display_state; };
    player.player_lib_shown_item = []() -> uint16_t { return g_fakes->shown_item; };
    player.player_lib_hud_ready = [](int32_t) -> int32_t { return g_fakes->hud_ready; };
    install_player_services(player);
    // Takes up the table installed above and adds a second group of entries to it. Starting again
    // from the program's table would lose the first group.
    messages = message_services();
    messages.event_cur_player_flag_a_or_c = []() -> int32_t { return g_fakes->no_rain_flag; };
    // Any one of the asked flags is enough. An event type with no entry counts as having no flags,
    // and event_set_flags below creates the entry and adds to it, so flags set by the game are
    // seen by later questions.
    messages.event_is_flagged = [](int32_t type, uint32_t flags) -> int32_t {
        const auto it = g_fakes->event_flags.find(type);
        return it != g_fakes->event_flags.end() && (it->second & flags) != 0 ? 1 : 0;
    };
    messages.event_set_flags = [](int32_t type, uint32_t flags) {
        rec("event_set_flags(" + num(type) + "," + num(flags) + ")");
        g_fakes->event_flags[type] |= flags;
    };
    messages.event_active_this_hour = [](int32_t type) -> int32_t {
        return g_fakes->active_events.count(type) ? 1 : 0;
    };
    messages.event_weather_override = [](int16_t* kind, int16_t* level) {
        *kind = g_fakes->weather_override;
        *level = 3;
    };
    // A non-empty set of types decides alone, and the general demo_running answer is then not
    // consulted. With types {5} and demo_running 1, asking for type 6 still gives 0.
    messages.demo_is_running = [](int32_t type, Actor*) -> int32_t {
        if (!g_fakes->demo_running_types.empty()) return g_fakes->demo_running_types.count(type) ? 1 : 0;
        return g_fakes->demo_running;
    };
    // Only stores the request. The start function is not called from here, so a test can check the
    // answer first and run the start when it chooses.
    messages.demo_queue_request = [](int32_t type, Actor* actor, void (*start)(Actor*, PlayState*)) -> int32_t {
        rec("demo_queue_request(" + num(type) + ")");
        g_fakes->demo_actor = actor;
        g_fakes->demo_start = start;
        return g_fakes->demo_request_answer;
    };
    // Units are free unless listed; the key is the block's column and row followed by the unit's
    // place within the block.
    messages.npc_can_stand_on_unit = [](int32_t bx, int32_t bz, int32_t ux, int32_t uz) -> int32_t {
        return g_fakes->blocked_units.count({bx, bz, ux, uz}) ? 0 : 1;
    };
    // Without a scripted spot it answers 0 and leaves both coordinates untouched.
    messages.npc_find_free_spot = [](int32_t* ux, int32_t* uz, int32_t, int32_t, int32_t) -> int32_t {
        if (!g_fakes->free_spot) return 0;
        *ux = g_fakes->free_spot->first;
        *uz = g_fakes->free_spot->second;
        return 1;
    };
    messages.event_flag_test = [](uint32_t flag) -> int32_t { return g_fakes->event_flag_numbers.count(flag) ? 1 : 0; };
    messages.event_flag_set = [](uint32_t flag) { g_fakes->event_flag_numbers.insert(flag); };
    messages.event_flag_clear = [](uint32_t flag) { g_fakes->event_flag_numbers.erase(flag); };
    messages.event_player_flag_a_or_c = [](int32_t player) -> int32_t {
        return g_fakes->players_flag_a_or_c.count(player) ? 1 : 0;
    };
    messages.event_special_day = []() -> int32_t { return g_fakes->special_day; };
    messages.event_special_period_kind = []() -> int32_t { return g_fakes->special_period_kind; };
    messages.npc_letter_check = [](const uint8_t*) -> int32_t { return g_fakes->npc_takes_letter; };
    messages.npc_receive_letter = [](const uint8_t*) { rec("npc_receive_letter"); };
    messages.npc_letter_score = [](int32_t* score, const uint8_t*) -> int32_t {
        *score = g_fakes->letter_score;
        return g_fakes->letter_quality;
    };
    // The first two bytes of an identity serve as the key. They are read with memcpy because the
    // bytes need not be aligned for a 16-bit value. An unlisted villager gives -1.
    messages.npc_record_index_of = [](const uint8_t* id) -> int32_t {
        uint16_t v;
        std::memcpy(&v, id, 2);
        const auto it = g_fakes->villager_index.find(v);
        return it != g_fakes->villager_index.end() ? it->second : -1;
    };
    messages.npc_own_item = [](const uint8_t* id) -> uint16_t {
        uint16_t v;
        std::memcpy(&v, id, 2);
        const auto it = g_fakes->own_items.find(v);
        return it != g_fakes->own_items.end() ? it->second : 0;
    };
    // Builds a name from the identity, so different villagers get different names: 0xE012 becomes
    // "VE012" and three blanks. That is 8 characters and an ending 0 in the buffer, of which only
    // the 8 are copied.
    messages.npc_name_of = [](uint8_t* name, const uint8_t* id) {
        uint16_t v;
        std::memcpy(&v, id, 2);
        char text[9];
        std::snprintf(text, sizeof text, "V%04X   ", v);
        std::memcpy(name, text, 8);
    };
    messages.npc_random_name = [](uint8_t* name) {
        for (size_t i = 0; i < 8; i++) name[i] = i < g_fakes->random_name.size() ? g_fakes->random_name[i] : ' ';
    };
    messages.event_weekday_day = [](int32_t month, int32_t mode, int32_t weekday) -> int32_t {
        const auto it = g_fakes->weekday_days.find({month, mode, weekday});
        return it != g_fakes->weekday_days.end() ? it->second : 0;
    };
    // Each answer uses up one scripted participant. When none are left it answers 0 and does not
    // touch the output.
    messages.event_random_participant = [](uint16_t* id) -> int32_t {
        if (g_fakes->participants.empty()) return 0;
        *id = g_fakes->participants.front();
        g_fakes->participants.pop_front();
        return 1;
    };
    // A refused letter is neither counted nor logged, so the counter and the log agree on what was
    // sent. The log puts the template number directly after the player, ahead of present, paper
    // and type, which differs from the parameter order.
    messages.mail_send = [](const uint8_t*, int32_t player, uint16_t present, uint16_t paper, int32_t number,
                            const uint8_t*, int32_t, int32_t type) -> int32_t {
        if (!g_fakes->mail_send_ok) return 0;
        g_fakes->mail_sent++;
        rec("mail_send(" + num(player) + "," + num(number) + "," + num(present) + "," + num(paper) + "," + num(type) +
            ")");
        return 1;
    };
    messages.mail_deliver_to_house = [](const uint8_t*, int32_t player, uint8_t*, uint16_t present, uint16_t paper,
                                        int32_t number, const uint8_t*, int32_t, int32_t type) -> int32_t {
        if (!g_fakes->mail_house_ok) return 0;
        rec("mail_deliver_to_house(" + num(player) + "," + num(number) + "," + num(present) + "," + num(paper) + "," +
            num(type) + ")");
        return 1;
    };
    messages.mail_store_at_post_office = [](const uint8_t*, int32_t player, uint16_t present, uint16_t paper,
                                            int32_t number, const uint8_t*, int32_t, int32_t type) -> int32_t {
        if (!g_fakes->mail_post_office_ok) return 0;
        rec("mail_store_at_post_office(" + num(player) + "," + num(number) + "," + num(present) + "," + num(paper) +
            "," + num(type) + ")");
        return 1;
    };
    messages.text_set_letter_word_article = [](int32_t index, const uint8_t* text, int32_t length, int32_t article) {
        rec("text_set_letter_word_article(" + num(index) + "," +
            std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) + "," + num(article) + ")");
    };
    messages.event_cur_player_flag_a_c_d = []() -> int32_t { return g_fakes->event_flag_a_c_d; };
    install_message_services(messages);
    ControlServices control = control_program_table();
    control.weather_is_changing = []() -> int32_t { return g_fakes->weather_changing; };
    install_control_services(control);
    MenuServices menus = menu_program_table();
    menus.submenu_scene_setup = [](PlayState*) { rec("submenu_scene_setup"); };
    // Logs the design as its byte distance from the start of the save, which stays the same from
    // run to run while addresses do not. The palette is filled with 0xD1 and the texture below
    // with 0xD2, so a test can see which copy reached a buffer. The design must lie inside the
    // save for the number to mean anything.
    menus.design_copy_palette = [](uint8_t* destination, const uint8_t* design) {
        rec("design_copy_palette(" + num(design - reinterpret_cast<const uint8_t*>(&common_data.save)) + ")");
        std::memset(destination, 0xD1, 32);
    };
    menus.design_copy_texture = [](uint8_t* destination, const uint8_t* design) {
        rec("design_copy_texture(" + num(design - reinterpret_cast<const uint8_t*>(&common_data.save)) + ")");
        std::memset(destination, 0xD2, 512);
    };
    // This draw call serves as the test's place to act in the middle of a frame: on_frame runs
    // here with the state being drawn.
    menus.hold_gauge_draw = [](GameState* state) {
        if (g_fakes->on_frame) g_fakes->on_frame(state);
    };
    menus.player_list_a_complete = []() -> int32_t { return g_fakes->list_a_complete; };
    menus.player_list_b_complete = []() -> int32_t { return g_fakes->list_b_complete; };
    menus.submenu_pre_init = []() { rec("submenu_pre_init"); };
    menus.submenu_manager_clear = [](void* record) { rec("submenu_manager_clear"); };
    menus.submenu_manager_step = [](void* record) { rec("submenu_manager_step"); };
    menus.submenu_check_open_button = [](void* record) { rec("submenu_check_open_button"); };
    // Runs the test's callback after the log entry and gives the record back unchanged.
    menus.submenu_draw = [](void* record, PlayState* play) -> void* {
        rec("submenu_draw");
        if (g_fakes->on_submenu_draw) g_fakes->on_submenu_draw(play);
        return record;
    };
    menus.submenu_release_overlay = [](void* record) { rec("submenu_release_overlay"); };
    menus.hand_cursor_screen_offset = [](float* x, float* y) {
        *x = g_fakes->hand_offset_x;
        *y = g_fakes->hand_offset_y;
    };
    menus.sound_position_from_listener = [](uint8_t*) { rec("sound_position_from_listener"); };
    menus.town_tune_reset = [] { rec("town_tune_reset"); };
    menus.town_designs_reset = [] { rec("town_designs_reset"); };
    menus.player_designs_reset_all = [] { rec("player_designs_reset_all"); };
    menus.player_designs_reset = [](int32_t n) { rec("player_designs_reset(" + num(n) + ")"); };
    install_menu_services(menus);
    TovarinServices tovarin = quiet_tovarin();
    tovarin.tovarin_mount_archive = [] { rec("tovarin_mount_archive"); };
    tovarin.tovarin_set_card_reader = [](CardReader) { rec("tovarin_set_card_reader"); };
    install_tovarin_services(tovarin);
}

namespace {
// Actor storage for both the villager and the structure service: 16 places of 1,024 bytes, aligned
// to 16 since actors are built straight into them.
alignas(16) uint8_t g_pool[16][1024];
uint8_t g_pool_used[16];

// Gives the first free place and notes it with its kind, 2 for villagers and 3 for structures. It
// answers null when the size is over 1,024 or when the 16 places are taken. The bytes are not
// cleared, so a reused place still holds its last contents.
void* pool_take(uint32_t size, int32_t kind) {
    if (size > sizeof g_pool[0]) return nullptr;
    for (int i = 0; i < 16; i++) {
        if (g_pool_used[i]) continue;
        g_pool_used[i] = 1;
        g_fakes->pool_storage.push_back({g_pool[i], kind});
        return g_pool[i];
    }
    return nullptr;
}
// A pointer that is not from the pool frees nothing, yet the call is still logged.
void pool_free(void* storage) {
    for (int i = 0; i < 16; i++)
        if (g_pool[i] == storage) g_pool_used[i] = 0;
    rec("pool_free");
}

// The table begins zeroed, so entries that are not set here stay null and must not be reached by
// the code under test.
npc_service_table make_npc_services() {
    npc_service_table t{};
    t.make_npc = [](PlayState*, uint16_t name, int32_t, int32_t, int32_t mode, int32_t column, int32_t row, int32_t ux,
                    int32_t uz) -> int32_t {
        rec("make_npc(" + num(name) + "," + num(mode) + "," + num(column) + "," + num(row) + "," + num(ux) + "," +
            num(uz) + ")");
        return g_fakes->make_npc_result;
    };
    t.release_bank = [](ActorProfileSlot*, int32_t kind) { rec("npc_release_bank(" + num(kind) + ")"); };
    t.alloc_actor_slot = [](uint32_t size, const char*, int32_t) { return pool_take(size, 2); };
    t.free_actor_slot = [](void* storage, Actor*) { pool_free(storage); };
    // Clears the whole record first, so the model bank is the one value that can differ from zero,
    // whichever villager is asked for.
    t.get_character_data = [](NpcCharacterData* out, uint16_t) {
        *out = {};
        out->bank_id = g_fakes->villager_model_bank;
    };
    t.sync_for_submenu = [] {};
    t.request_talk = [](Actor*, int32_t) -> int32_t { return 0; };
    return t;
}
npc_service_table g_npc_services = make_npc_services();
structure_service_table g_structure_services = {
    .make_structure = [](PlayState*, uint16_t, int32_t, float, float) -> Actor* { return nullptr; },
    .release_bank = [](ActorProfileSlot*, int32_t) { rec("structure_release_bank"); },
    .alloc_actor_slot = [](uint32_t size, const ActorProfile*, ActorProfileSlot*,
                           const char*) { return pool_take(size, 3); },
    .free_actor_slot = [](void* storage, Actor*) { pool_free(storage); },
};
} // namespace

// Kept apart from the constructor, so a test asks for these two tables only when it needs them. It
// also marks the whole pool free: actors placed before this call lose their claim on their
// storage.
void FakeNeighbours::install_services() {
    std::memset(g_pool_used, 0, sizeof g_pool_used);
    service_table_pointers().npc = &g_npc_services;
    service_table_pointers().structure = &g_structure_services;
}

// Replaces the tables before g_fakes becomes null, since a fake still installed after that would
// follow a null pointer. The villager and structure pointers are cleared only if they still lead
// to the tables of this file, so tables installed later by other code are kept.
FakeNeighbours::~FakeNeighbours() {
    install_engine_services(quiet_engine());
    install_audio_services(quiet_audio());
    install_os_services(quiet_os());
    install_disc_services(quiet_disc());
    install_asset_services(quiet_assets());
    install_message_services(message_program_table());
    install_player_services(player_program_table());
    install_menu_services(menu_program_table());
    install_furniture_services(furniture_program_table());
    install_tovarin_services(quiet_tovarin());
    pad_pointer_source = g_saved_pointer_source;
    if (service_table_pointers().npc == &g_npc_services) service_table_pointers().npc = nullptr;
    if (service_table_pointers().structure == &g_structure_services) service_table_pointers().structure = nullptr;
    install_control_services(control_program_table());
    g_fakes = nullptr;
}

// Follows a display list the way it would be executed and returns the commands in that order. A
// call remembers the next command and goes down, a branch goes over without a way back, and an end
// returns to the last call or stops at the top. Calls, branches and ends appear in the result too.
// The limit stops a list that loops, and a null target ends the walk even if calls are still open.
std::vector<GfxCommand> walk_gfx(const GfxCommand* start, size_t limit) {
    std::vector<GfxCommand> out;
    std::vector<const GfxCommand*> returns;
    const GfxCommand* at = start;
    while (at != nullptr && out.size() < limit) {
        const GfxCommand c = *at;
        out.push_back(c);
        if (c.w0 == kGfxBranchList) {
            at = reinterpret_cast<const GfxCommand*>(c.ptr);
        } else if (c.w0 == kGfxCallList) {
            returns.push_back(at + 1);
            at = reinterpret_cast<const GfxCommand*>(c.ptr);
        } else if (opcode(c) == 0xDF) {
            if (returns.empty()) break;
            at = returns.back();
            returns.pop_back();
        } else {
            ++at;
        }
    }
    return out;
}

// Drives the clock's debug controls through a temporary state: A once on the second pad, then R up
// to four times, with one clock update per press. Presses past four are ignored. The running state
// and debug level are put back before the clock module is reset, and the register is restored
// last, so the temporary pads are no longer referenced when this returns.
void clock_debug_speed_up(int presses) {
    GameState* const running = game_current_state;
    const int32_t level = zazivuve_flag;
    const int16_t skip = debug_reg(1, 3);
    GameState pads{};
    game_current_state = &pads;
    zazivuve_flag = 2;
    pads.pads[1].on.buttons = kPadA;
    clock_update();
    for (int i = 0; i < presses && i < 4; i++) {
        pads.pads[1].on.buttons = kPadR;
        clock_update();
    }
    zazivuve_flag = level;
    game_current_state = running;
    clock_module_reset();
    game_clock().debug_line_shown = 0;
    debug_reg(1, 3) = skip;
}

// The state draws through the global graph context, so the frame factor set here applies outside
// this object as well; the destructor returns it to 1.0.
StateShell::StateShell(double frame_factor) {
    state_.graph = graph_context();
    set_frame_factor(frame_factor);
}
StateShell::~StateShell() { graph_context()->frame_factor = 1.0; }
void StateShell::set_frame_factor(double factor) { graph_context()->frame_factor = factor; }

namespace {
int64_t g_clock_ns = 0;
int64_t g_clock_step = 0;
// Returns the time first and adds the step afterwards. With a step of 5, the first two reads after
// construction give 1,000,000,000 and 1,000,000,005.
int64_t clock_source() {
    const int64_t now = g_clock_ns;
    g_clock_ns += g_clock_step;
    return now;
}
} // namespace

// Starts at one second with no step, so time stands still until the test moves it. Reads go
// through the shared clock_source, and a second FixedClock would restart the same time.
FixedClock::FixedClock() {
    g_clock_ns = 1'000'000'000;
    g_clock_step = 0;
    vantor::clock::set_time_source(&clock_source);
}
FixedClock::~FixedClock() { vantor::clock::set_time_source(nullptr); }
void FixedClock::advance_ns(int64_t ns) { g_clock_ns += ns; }
void FixedClock::step_per_read(int64_t ns) { g_clock_step = ns; }

namespace {
std::deque<float> g_random_queue;
// Gives queued values first. When the queue is empty it takes itself out as the source, draws from
// the seeded generator and puts itself back; drawing while still installed would call this
// function again without end.
float scripted_float() {
    if (g_random_queue.empty()) {
        random_set_source(nullptr);
        const float v = random_float01();
        random_set_source(&scripted_float);
        return v;
    }
    const float v = g_random_queue.front();
    g_random_queue.pop_front();
    return v;
}
} // namespace

// Old queued values are dropped and the generator is seeded, so draws made after the queue runs
// out are also the same in each run.
ScriptedRandom::ScriptedRandom(uint32_t seed) {
    g_random_queue.clear();
    random_set_seed(seed);
    random_set_source(&scripted_float);
}
ScriptedRandom::~ScriptedRandom() {
    random_set_source(nullptr);
    g_random_queue.clear();
}
// Adds behind the values still waiting and does not replace them; call clear() first for a fresh
// script.
void ScriptedRandom::queue(std::initializer_list<float> values) {
    g_random_queue.insert(g_random_queue.end(), values.begin(), values.end());
}
void ScriptedRandom::queue_repeat(float value, int n) { g_random_queue.insert(g_random_queue.end(), n, value); }
void ScriptedRandom::clear() { g_random_queue.clear(); }

// Wipes the whole island state before it writes layout 0, so layouts from earlier steps are gone
// and the count is exactly 1.
void set_island_layout_of(uint16_t villager) {
    NpcIslandState& island = npc_island_state();
    island = NpcIslandState{};
    island.layouts[0].villager_id = villager;
    island.layouts[0].items[10] = 0x1000;
    island.layouts[0].items[20] = 0x1104;
    island.layouts[0].items[30] = 0x1208;
    island.layouts[0].items[40] = 0x130C;
    island.layout_count = 1;
}

// Uses the first memory whose player identity is empty and returns a pointer into the island
// record, so the test can change further fields in place. It returns null and writes nothing when
// each memory is taken. The player must already have been made, because the first 20 bytes of the
// record are copied as the identity.
uint8_t* remember_on_island(int player, uint16_t furniture, uint32_t activity) {
    uint8_t* const isl = npc_island_record();
    for (int i = 0; i < kVillagerMemories; i++) {
        uint8_t* m = isl + kVrMemories + kPlayerMemoryBytes * i;
        if (!player_id_is_empty(m)) continue;
        std::memcpy(m + kPmPerson, common_data.save.players[player], 20);
        set_u16(m + kPmIslandFurniture, furniture);
        set_u32(m + kPmIslandWord, activity);
        return m;
    }
    return nullptr;
}

// Gives the middle of the k-th of n equal parts, away from both edges, so that scaling and cutting
// yields k despite rounding. pick(2, 4) is 0.625, and 0.625 * 4 = 2.5 is cut to 2.
float pick(int k, int n) { return (static_cast<float>(k) + 0.5f) / static_cast<float>(n); }

// Writes player p's identity: 8 bytes of name, 8 of town, then the two ids. Both names must be
// filled to 8 characters with blanks, since 8 bytes are read whatever their length. The town's own
// name and id are overwritten as well, so the last call decides them. House p gets the same 20
// bytes as its owner, and its ten mailbox letters are marked empty.
void make_town_player(int p, const char* name, const char* town, uint16_t town_id) {
    uint8_t* r = common_data.save.players[p];
    std::memcpy(r, name, 8);
    std::memcpy(r + 8, town, 8);
    const uint16_t id = static_cast<uint16_t>(0xF000 + p);
    std::memcpy(r + 0x10, &id, 2);
    std::memcpy(r + 0x12, &town_id, 2);
    std::memcpy(common_data.save.town.name, town, 8);
    common_data.save.town.town_id = town_id;
    std::memcpy(common_data.save.houses[p], r, 20);
    for (int i = 0; i < 10; i++)
        common_data.save.houses[p][kHouseMailboxOffset + i * kMailLetterBytes + kMailStatus] = 255;
}

// Clears the common block first, so this must come before any other set-up in it. The current
// player's number is set but not the record pointer; fresh_player_town adds that.
void fresh_town(void) {
    common_block_clear();
    for (int p = 0; p < 4; p++) player_record_init(common_data.save.players[p]);
    make_town_player(0, "ALICE   ");
    common_data.rt.player_no = 0;
}

// Sets the time and also zeroes the source, the step and the stepping mark, so settings left by an
// earlier test do not carry over to the new time.
void set_game_now(const RtcDateTime& t) {
    GameClock& clock = game_clock();
    clock.source = 0;
    clock.step = 0;
    clock.stepping = 0;
    clock.now = t;
}

// Offsets count from the builder's base within the save, not from the start of the common block.
// No range is checked, so the caller must keep base, offset and length inside the save.
uint8_t* CommonBlockBuilder::at(uint32_t offset) {
    return reinterpret_cast<uint8_t*>(&common_data.save) + base_ + offset;
}
CommonBlockBuilder& CommonBlockBuilder::u8(uint32_t offset, uint8_t v) { return bytes(offset, &v, 1); }
CommonBlockBuilder& CommonBlockBuilder::u16(uint32_t offset, uint16_t v) { return bytes(offset, &v, 2); }
CommonBlockBuilder& CommonBlockBuilder::u32(uint32_t offset, uint32_t v) { return bytes(offset, &v, 4); }
// The multi-byte setters come down to this copy, so their values land in the machine's own byte
// order and need no alignment. Returning the builder lets calls be chained.
CommonBlockBuilder& CommonBlockBuilder::bytes(uint32_t offset, const void* data, uint32_t n) {
    std::memcpy(at(offset), data, n);
    return *this;
}

namespace {
// The camera's field calls are plain functions and find the scripted field through this pointer,
// in the same way as the services use g_fakes.
ScriptedField* g_field = nullptr;
} // namespace

// The blocks point into the item arrays and the record points at the blocks, so both vectors get
// their full size up front and must not grow afterwards. Items begin at 0 and each unit at height
// 0 with attribute 0. The field that was current is remembered and this one takes its place.
CollisionField::CollisionField(int columns, int rows, uint16_t id)
    : blocks_(static_cast<size_t>(columns * rows)), items_(static_cast<size_t>(columns * rows)) {
    info_.id = id;
    info_.columns = static_cast<uint8_t>(columns);
    info_.rows = static_cast<uint8_t>(rows);
    info_.blocks = blocks_.data();
    for (size_t i = 0; i < blocks_.size(); i++) {
        items_[i].fill(0);
        blocks_[i].items = items_[i].data();
        for (uint32_t& w : blocks_[i].attrs) w = word(0, 0, 0, 0, 0, 0);
    }
    previous_ = field_current;
    field_current = &info_;
}

// Puts back the field that was current at construction, so nested fields have to be destroyed in
// reverse order.
CollisionField::~CollisionField() { field_current = previous_; }

// Marks the slots with column and row 255, which no block of the field has, so none counts as
// holding a block at first. Requests left from an earlier field are dropped too.
void CollisionField::keep_near_blocks(uint8_t slots) {
    info_.slot_count = slots;
    for (field_slot& s : info_.slots) s = {255, 255, 0};
    field_reset_slot_requests();
}

// Gives the blocks storage for unit flags, all zero. A second call clears the flags again, and the
// pointers are set anew because the storage may have moved.
void CollisionField::unit_flags() {
    flags_.assign(blocks_.size(), {});
    for (size_t i = 0; i < blocks_.size(); i++) blocks_[i].unit_flags = flags_[i].data();
}

uint32_t CollisionField::word(uint32_t attribute, int centre, int a, int b, int c, int d, bool split) {
    return orv::fixtures::unit_attribute_word(attribute, centre, a, b, c, d, split);
}

// Unit coordinates run across the whole field: the upper bits choose the block and the low four
// the unit in it. Unit (35, 18) lies in block (2, 1) at index 3 + 16 * 2 = 35. The returned
// reference lets a test set the attribute word directly.
uint32_t& CollisionField::at(int ux, int uz) { return block(ux >> 4, uz >> 4).attrs[(ux & 15) + 16 * (uz & 15)]; }

void CollisionField::set_flat_byte(int ux, int uz, uint8_t h) {
    block(ux >> 4, uz >> 4).flat[(ux & 15) + 16 * (uz & 15)] = h;
}

// Sets the centre and the four corners to the same height and keeps the separate height byte in
// step with them. Changing only the word would leave the two disagreeing.
void CollisionField::flat(int ux, int uz, uint32_t attribute, int h) {
    at(ux, uz) = word(attribute, h, h, h, h, h);
    set_flat_byte(ux, uz, static_cast<uint8_t>(h));
}

// Both corners are included: a call from (2, 2) to (4, 3) sets six units.
void CollisionField::flat_rect(int ux0, int uz0, int ux1, int uz1, uint32_t attribute, int h) {
    for (int z = uz0; z <= uz1; z++)
        for (int x = ux0; x <= ux1; x++) flat(x, z, attribute, h);
}

void CollisionField::item(int ux, int uz, uint16_t code) {
    block(ux >> 4, uz >> 4).items[(ux & 15) + 16 * (uz & 15)] = code;
}

// The level sits in the top two bits of the block's type and the model in the other 14, which are
// kept. Level 2 sets 0x8000; levels run from 0 to 3.
void CollisionField::level(int column, int row, int level) {
    field_block& b = block(column, row);
    b.type = static_cast<uint16_t>((b.type & 0x3FFF) | (level << 14));
}

void CollisionField::kind_flags(int column, int row, uint32_t flags) { block(column, row).kind_flags = flags; }

// Swaps the model for the empty one and keeps the two level bits, so the block's height level is
// still readable.
void CollisionField::remove_block(int column, int row) {
    field_block& b = block(column, row);
    b.type = static_cast<uint16_t>((b.type & 0xC000) | kFieldEmptyModel);
}

ScriptedField* ScriptedField::active() { return g_field; }

// Answers the camera's field questions by plain arithmetic and from the test's maps, with no field
// record behind them. A block is 640 wide and a unit 40, thus 16 units to a block: x = 1300 lies
// in column 2 and in unit 32.
ScriptedField::ScriptedField(int columns_in, int rows_in) : columns(columns_in), rows(rows_in) {
    g_field = this;
    CameraFieldCalls& c = camera_field_calls;
    c.current_id = []() -> uint16_t { return g_field->id; };
    // Both outputs are written even when the answer is 0, so a caller must look at the answer
    // before it uses them.
    c.pos_to_block = [](int32_t* column, int32_t* row, const Vec3f* pos) -> int32_t {
        *column = static_cast<int32_t>(pos->x / 640.0f);
        *row = static_cast<int32_t>(pos->z / 640.0f);
        return *column >= 0 && *row >= 0 && *column < g_field->columns && *row < g_field->rows;
    };
    c.block_local_to_world = [](Vec3f* out, const Vec3f* local, int32_t column, int32_t row) -> int32_t {
        *out = {local->x + 640.0f * static_cast<float>(column), local->y, local->z + 640.0f * static_cast<float>(row)};
        return column >= 0 && row >= 0 && column < g_field->columns && row < g_field->rows;
    };
    c.extent_x = []() { return g_field->extent_x; };
    c.extent_z = []() { return g_field->extent_z; };
    c.pos_to_unit = [](int32_t* ux, int32_t* uz, const Vec3f* pos) -> int32_t {
        *ux = static_cast<int32_t>(pos->x / 40.0f);
        *uz = static_cast<int32_t>(pos->z / 40.0f);
        return 1;
    };
    // Wants every bit of the mask, not just one. Cells are numbered seven to a row whatever the
    // scripted column count is, so cell 16 is column 2, row 2. When nothing fits, both outputs
    // become 0 along with the answer.
    c.find_block_of_kind = [](int32_t* column, int32_t* row, uint32_t mask) -> int32_t {
        for (const auto& [cell, flags] : g_field->kind_flags) {
            if ((flags & mask) == mask) {
                *column = cell % 7;
                *row = cell / 7;
                return 1;
            }
        }
        *column = *row = 0;
        return 0;
    };
    // A unit the test did not set has attribute 0, and height 0 in the call below.
    c.attr_at_unit = [](int32_t ux, int32_t uz) -> uint32_t {
        auto it = g_field->units.find({ux, uz});
        return it == g_field->units.end() ? 0 : it->second.first;
    };
    c.height_at_unit = [](int32_t ux, int32_t uz) -> float {
        auto it = g_field->units.find({ux, uz});
        return it == g_field->units.end() ? 0.0f : it->second.second;
    };
}

// Goes back to the default calls, not to whatever was installed before, and does so before the
// pointer is cleared.
ScriptedField::~ScriptedField() {
    camera_field_calls = camera_field_defaults();
    g_field = nullptr;
}

// The memory came from the aligned form of operator new, so it has to go back through the aligned
// form. No destructor runs, because the play state was zeroed in place and not constructed.
void PlayShell::Free::operator()(PlayState* p) const { ::operator delete (p, std::align_val_t{16}); }

// Builds just enough of a play state for cameras and actors. The raw memory is zeroed first, the
// graph and its lists are ready before the view and camera are built on them, and play_running is
// set last, when the state can be used.
PlayShell::PlayShell(double frame_factor)
    : play_(static_cast<PlayState*>(::operator new (sizeof(PlayState), std::align_val_t{16}))) {
    std::memset(static_cast<void*>(play_.get()), 0, sizeof(PlayState));
    PlayState* play = play_.get();
    play->state.graph = graph_context();
    set_frame_factor(frame_factor);
    mtxstk_init_at(stack_);
    graph_setup_lists(graph_context());
    view_ct(&play->view, graph_context());
    camera_ct(play);
    place_player(0.0f, 0.0f, 0.0f);
    play_running = play;
}

// Clears play_running only if it still points here, so a play state made current later is not
// disturbed. The global frame factor returns to 1.0.
PlayShell::~PlayShell() {
    if (play_running == play_.get()) play_running = nullptr;
    graph_context()->frame_factor = 1.0;
}

// Makes this shell's simple actor the only one in the player's list, replacing whatever was there.
// The eye sits eye_height above the feet at the same x and z.
void PlayShell::place_player(float x, float y, float z, float eye_height) {
    player_.profile_id = 0;
    player_.world.pos = {x, y, z};
    player_.eye.pos = {x, y + eye_height, z};
    play_->actors.lists[kPartPlayer].head = &player_;
    play_->actors.lists[kPartPlayer].count = 1;
}

void PlayShell::remove_player() {
    play_->actors.lists[kPartPlayer].head = nullptr;
    play_->actors.lists[kPartPlayer].count = 0;
}

void PlayShell::set_frame_factor(double factor) { graph_context()->frame_factor = factor; }

void PlayShell::new_frame() { graph_setup_lists(graph_context()); }

// Ends a state that is still running before it starts the next, so each started state gets its
// clean-up. The state's memory remains the caller's.
void StateRunner::start(GameState* state, GameStateProc init) {
    stop();
    state_ = state;
    game_ct(state_, init, graph_context());
}

// Harmless when nothing is running, and forgetting the state afterwards keeps a second stop from
// cleaning it up twice.
void StateRunner::stop() {
    if (state_ != nullptr) game_dt(state_);
    state_ = nullptr;
}

// Sets up the display lists afresh before the state's main function, as drawing appends to them;
// without this, commands from earlier frames would pile up. start() must have been called. The
// result is false in the frame in which the state asks to end.
bool StateRunner::frame() {
    graph_setup_lists(graph_context());
    state_->main(state_);
    return state_->running != 0;
}

// Counts from 1: a state that ends in its third frame gives 3. It gives -1 when the state is still
// running after the limit, so a test cannot hang.
int StateRunner::frames_until_end(int limit) {
    for (int i = 1; i <= limit; i++)
        if (!frame()) return i;
    return -1;
}

// Returns the core's globals to their starting values so that tests do not affect one another. Not
// everything starts at zero: the frame factor is set to 1.0 after the wipe, the first title visit
// to 1 and the demo counter to -1. The common block is left alone; fresh_town clears that.
void reset_game_core() {
    std::memset(&graph_context_record, 0, sizeof graph_context_record);
    graph_context_record.frame_factor = 1.0;
    graph_reset_phase = 0;
    graph_reset_time = 0;
    title_first_visit = 1;
    title_demo_counter = -1;
    transition_model_carry = transition_fan_carry = colour_fade_carry = 0.0f;
    graph_reset_check_armed = 0;
    graph_frame_skip_counter = 0;
    graph_audio_accumulator = 0.0f;
    graph_submitted_frames = 0;
    debug_registers_create();
    debug_editor_reset();
    zazivuve_flag = 0;
    game_current_state = nullptr;
    game_frame_divisor_reset();
}

} // namespace orv::game_test

namespace orv::game_test {

// Takes each scene's id and size from the program's table, so tests only supply the blocks. The
// arena is given its memory here, before anything is loaded into the field.
FieldFixture::FieldFixture(FakeNeighbours& fakes) : fakes_(fakes) {
    for (int32_t s = 0; s < kFieldScenes; s++) {
        FieldSceneRecord& rec = scenes[s];
        field_scene_shape(s, &rec.id, &rec.columns, &rec.rows);
        rec.actors = nullptr;
    }
    // Row 0 is the empty block; model 0 and layout 0 exist so row 0's neighbours read.
    rows.push_back({kFieldEmptyModel, kFieldReadOnlyLayout, 255, 0});
    arena_.resize(8u << 20);
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
}

// The field is released while the arena still exists, and the data pointer is withdrawn because it
// leads into this object. The arena is cleaned up last.
FieldFixture::~FieldFixture() {
    field_release();
    field_install_game_data(nullptr);
    game_arena_cleanup();
}

// Adds a model whose units share one attribute word, and returns the number so the call can stand
// inside a call of row(). Adding models can move the earlier records in memory.
uint16_t FieldFixture::model(uint16_t number, uint32_t attr) {
    FieldModelRecord m{};
    m.model = number;
    for (uint32_t& a : m.attrs) a = attr;
    models.push_back(m);
    return number;
}

// The pointer is good only until the next model() call. When a number was added twice, the first
// record is returned; an unknown number gives null.
FieldModelRecord* FieldFixture::model_record(uint16_t number) {
    for (FieldModelRecord& m : models)
        if (m.model == number) return &m;
    return nullptr;
}

// Returns the row's index, which is the number that scenes and towns store for a block. The
// constructor already added row 0, so the first row of a test is 1.
uint16_t FieldFixture::row(uint16_t model_number, uint16_t layout_number, uint8_t kind) {
    rows.push_back({model_number, layout_number, kind, 0});
    return static_cast<uint16_t>(rows.size() - 1);
}

// Units not named are 0, also when the layout existed before: a second call replaces it whole. The
// unit number must be from 0 to 255.
void FieldFixture::layout(uint16_t number, const std::vector<std::pair<int, uint16_t>>& units,
                          std::array<uint8_t, 4> tail) {
    auto& entry = layouts[number];
    entry.first.fill(0);
    for (const auto& [u, code] : units) entry.first[static_cast<size_t>(u)] = code;
    entry.second = tail;
}

// Fills the scene with one block number and returns the record, so a test can then change single
// blocks.
FieldSceneRecord& FieldFixture::scene(int32_t number, uint16_t fill) {
    FieldSceneRecord& rec = scenes[number];
    for (uint16_t& b : rec.blocks) b = fill;
    return rec;
}

// Fills the town first and changes the named cells after it, so a cell listed here wins over the
// fill.
void FieldFixture::town(uint16_t fill, const std::vector<std::pair<int, uint16_t>>& cells) {
    for (uint16_t& b : common_data.save.town_blocks) b = fill;
    for (const auto& [cell, number] : cells) common_data.save.town_blocks[cell] = number;
}

void FieldFixture::install() {
    // One resource per range: layouts 0-415 in resource 0, 416 and up in resource 24.
    for (const auto& [resource, first] : {std::pair{0, 0}, std::pair{24, 416}}) {
        int32_t last = -1;
        // Finds the highest layout number of this range; it decides how many entries the resource
        // needs.
        for (const auto& [n, l] : layouts)
            if (n >= first && (first == 416 || n < 416)) last = std::max<int32_t>(last, n);
        if (last < 0) {
            // With no layout left in the range, bytes from an earlier install are removed, so they
            // cannot be read by mistake.
            fakes_.data_resources.erase(resource);
            continue;
        }
        std::vector<uint8_t> bytes;
        // Entries are of fixed size and found by position, so gaps must be written out as empty
        // layouts. One entry is 2 bytes of number, 512 of units and 4 of tail, 518 in all; layouts
        // 0 and 2 alone give three entries and 1,554 bytes.
        for (int32_t n = first; n <= last; n++) {
            const auto it = layouts.find(static_cast<uint16_t>(n));
            // Writes the high byte first: 0x1234 becomes 0x12, 0x34, whatever the byte order of
            // the machine.
            auto be16 = [&](uint16_t v) {
                bytes.push_back(static_cast<uint8_t>(v >> 8));
                bytes.push_back(static_cast<uint8_t>(v));
            };
            be16(static_cast<uint16_t>(n));
            for (int u = 0; u < 256; u++) be16(it != layouts.end() ? it->second.first[static_cast<size_t>(u)] : 0);
            for (int k = 0; k < 4; k++)
                bytes.push_back(it != layouts.end() ? it->second.second[static_cast<size_t>(k)] : 0);
        }
        fakes_.data_resources[resource] = bytes;
    }
    // The installed data points into this fixture's arrays and copies nothing. A model or row
    // added later may move them, so install() has to run again before the field is used. The
    // town's blocks are decoded last, after the tables are in place.
    data.scenes = scenes;
    data.type_rows = rows.data();
    data.type_row_count = static_cast<int32_t>(rows.size());
    data.models = models.data();
    data.model_count = static_cast<int32_t>(models.size());
    field_install_game_data(&data);
    fieldmake_decode_town_blocks();
}

// Releases the old field before the tables change under it, then installs, names the scene and
// builds. Returns the field that is current afterwards, which belongs to the field module.
field_info* FieldFixture::make(int32_t scene_number, PlayState* play) {
    field_release();
    install();
    common_data.save.header.scene = static_cast<uint32_t>(scene_number);
    field_make(play);
    return field_current;
}

// Sets up the program's printer as usual and only then replaces its output function, so that the
// set-up cannot undo the change.
RecordingPrinter::RecordingPrinter() {
    gfxprint_setup(&printer_);
    gfxprint_open(&printer_, list_);
    printer_.output = &RecordingPrinter::record;
}

void* RecordingPrinter::record(CompatWriter* writer, const char* text, uint32_t length) {
    // The writer handed in is the start of printer_, so this cast holds only while printer_ stays
    // at the very beginning of the recorder.
    auto* self = reinterpret_cast<RecordingPrinter*>(writer);
    gfxprint& p = self->printer_;
    // Text printed where the last ended continues its line; anywhere else starts a new one.
    if (p.x != self->last_x_ || p.y != self->last_y_ || self->lines.empty()) {
        // A new line opens with its column, row and colour. Positions count 32 to a character cell
        // from the printer's origin, so 96 across and 64 down give "3,2," and then the colour in
        // hex.
        char head[48];
        std::snprintf(head, sizeof head, "%d,%d,%08x:", (p.x - p.origin_x) / 32, (p.y - p.origin_y) / 32, p.color);
        self->lines.emplace_back(head);
    }
    self->lines.back().append(text, length);
    p.x = static_cast<uint16_t>(p.x + 32 * length); // one 8-pixel cell per character
    self->last_x_ = p.x;
    self->last_y_ = p.y;
    return writer;
}

// Reads printed characters back from draw commands. A 0xFA command sets the colour, and a 0xE4
// rectangle followed directly by 0xE1 is one glyph. Its place on screen gives the cell and its
// place in the texture gives the character. Later glyphs in a cell replace earlier ones.
PrintedText::PrintedText(const GfxCommand* begin, const GfxCommand* end) {
    const auto opcode = [](const GfxCommand& c) { return c.w0 >> 24; };
    uint32_t colour = 0;
    for (const GfxCommand* c = begin; c < end; ++c) {
        if (opcode(*c) == 0xFA) colour = c->w1;
        if (opcode(*c) != 0xE4 || c + 1 >= end || opcode(c[1]) != 0xE1) continue;
        const uint32_t x0 = (c->w1 >> 12) & 0xFFF, y0 = c->w1 & 0xFFF, x1 = (c->w0 >> 12) & 0xFFF;
        // A glyph 56 wide was printed at double size, where cells are 64 apart and shadows are
        // offset by 8, against 32 and 4 otherwise. At normal size, x0 = 96 and y0 = 64 give column
        // 3, row 2.
        const bool twice = x1 - x0 == 56;
        const uint32_t shadow = twice ? 8 : 4, cell = twice ? 64 : 32;
        // A shadow is drawn first, offset down and right, and the glyph itself four commands on.
        if (c + 4 < end && opcode(c[4]) == 0xE4 && ((c[4].w1 >> 12) & 0xFFF) + shadow == x0 &&
            (c[4].w1 & 0xFFF) + shadow == y0)
            continue;
        const uint32_t tile = (c->w1 >> 24) & 7, s = ((c[1].w1 >> 16) & 0xFFFF) / 32, t = (c[1].w1 & 0xFFFF) / 32;
        // Puts the character code together from three parts: the tile gives bits 0 and 1, the
        // texture column bit 2, and the texture row the bits from 3 up. Tile 2 with s = 0 and t =
        // 64 gives 1 | 0 | 64 = 65, the letter A.
        const auto code = static_cast<char>(tile / 2 | ((s / 8) & 1) << 2 | (t / 8) << 3);
        cells_[{static_cast<int>(y0 / cell), static_cast<int>(x0 / cell)}] = {code, colour};
    }
}

// Cells without a glyph read as blanks, so the result always has n characters and can be compared
// with a padded text.
std::string PrintedText::at(int column, int row, int n) const {
    std::string text;
    for (int i = 0; i < n; ++i) {
        const auto it = cells_.find({row, column + i});
        text += it != cells_.end() ? it->second.first : ' ';
    }
    return text;
}

uint32_t PrintedText::colour(int column, int row) const {
    const auto it = cells_.find({row, column});
    return it != cells_.end() ? it->second.second : 0;
}

// Cells are ordered by row and then column, and glyph columns begin at 0, so the search from
// column -1000 lands on the row's first cell or on something beyond the row.
bool PrintedText::row_empty(int row) const {
    const auto it = cells_.lower_bound({row, -1000});
    return it == cells_.end() || it->first.first != row;
}

// Puts the program's message window and string entries over the table that is installed now, so
// the other fakes stay in force. Create it after the FakeNeighbours and destroy it before.
ScriptedMessages::ScriptedMessages(FakeNeighbours& fakes) : fakes_(fakes) {
    saved_ = message_services();
    MessageServices s = saved_;
    message_window_services(s);
    string_services(s);
    install_message_services(s);
}

namespace {
ScriptedMessages* g_strict_messages = nullptr;
} // namespace

// Takes the load watch off first, because it points at this object, and then restores the earlier
// table.
ScriptedMessages::~ScriptedMessages() {
    strict(false);
    install_message_services(saved_);
}

// While strict, loading a message outside the script fails the test. The watch is a plain function
// and there is one for the process, so the object that turned it on last owns it; turning strict
// off in another object leaves it standing. Negative numbers are ignored.
void ScriptedMessages::strict(bool on) {
    strict_ = on;
    if (on) {
        g_strict_messages = this;
        message_load_watch = [](int32_t n) {
            ScriptedMessages* m = g_strict_messages;
            if (m == nullptr || n < 0 || m->messages.count(n) != 0) return;
            // The window asks again each frame: each number fails once.
            if (std::find(m->unscripted.begin(), m->unscripted.end(), n) != m->unscripted.end()) return;
            m->unscripted.push_back(n);
            ADD_FAILURE() << "message " << n << " loaded but not in the script";
        };
    } else if (g_strict_messages == this) {
        g_strict_messages = nullptr;
        message_load_watch = nullptr;
    }
}

// Builds the archives from the scripted texts and places them as resources before the two init
// calls, which look the resources up. Texts added to the maps afterwards are not seen until
// install() runs again.
void ScriptedMessages::install() {
    for (auto& [resource, bytes] : orv::fixtures::text_archive_resources({messages, answers, strings}))
        fakes_.data_resources[resource] = std::move(bytes);
    mMsg_aram_init2();
    text_archives_init();
}

message_window* ScriptedMessages::window() { return mMsg_get_window(); }

void ScriptedMessages::waits_at(int32_t message, int32_t answer) { message_waits_at_continue(message, answer); }

// Puts the window straight into its waiting state without any script or archive. A window with no
// text buffer is given one, and both loaded marks are set to agree with the message number. The
// chosen answer is stored as if the player had already picked it.
void message_waits_at_continue(int32_t message, int32_t answer) {
    message_window* w = mMsg_get_window();
    if (w->text == nullptr) w->text = mMsg_get_text();
    w->state = kMsgWaiting;
    w->text_loaded = 1;
    w->text->loaded = 1;
    w->text->message_no = message;
    w->text_position = 0;
    w->text->text[0] = 0x7F;
    w->text->text[1] = 1;
    w->choice.chosen_answer = answer;
}

// Days take strings 1614 to 1644 and months 1645 to 1656, so the two ranges touch without
// overlapping. The texts are simple marks such as "M3" and "2th", so tests can predict them.
void ScriptedMessages::add_date_names() {
    for (int month = 1; month <= 12; month++) strings[1644 + month] = "M" + std::to_string(month);
    for (int day = 1; day <= 31; day++) strings[1613 + day] = std::to_string(day) + "th";
}

// Runs one window frame with the given buttons. When the choice window is in state 2 and a choice
// is scripted, the cursor is set to it and the confirming button added in the same frame. A
// pressed button also counts as held, and the press is cleared afterwards so that it lasts one
// frame.
void ScriptedMessages::frame(PlayState* play, uint16_t pressed, uint16_t held) {
    game_current_state = &play->state;
    GamePad& pad = play->state.pads[0];
    choice_window* c = &window()->choice;
    if (c->state == 2 && !choices.empty()) {
        c->cursor = choices.front();
        choices.pop_front();
        pressed |= 0x8000;
    }
    pad.on.buttons = pressed;
    pad.now.buttons = static_cast<uint16_t>(held | pressed);
    mMsg_frame(play);
    pad.on.buttons = 0;
}

// Plays a conversation through, pressing the button only when the window waits. It is over when
// the window is closed and no other state is requested, as a closed window may be about to open
// again. Returns the number of frames, or -1 when the limit was reached.
int ScriptedMessages::talk(PlayState* play, int limit) {
    for (int n = 1; n <= limit; n++) {
        frame(play, mMsg_is_waiting(window()) ? 0x8000 : 0);
        if (mMsg_is_closed(window()) && window()->requested_state < 0) return n;
    }
    return -1;
}

// Gives the text shown so far on this page. It steps by the length of each code, so the argument
// bytes of a control code are not taken for letters, and leaves the control codes themselves out.
std::string ScriptedMessages::page() {
    const message_window* w = window();
    std::string out;
    const uint8_t* t = w->text->text;
    for (int p = w->page_start; p < w->text_position && p < kMsgTextLimit; p += font_code_length(t, p))
        if (!font_is_escape(t[p])) out.push_back(static_cast<char>(t[p]));
    return out;
}

// Builds a field of 7 by 10 blocks whose ground depends on position: the inner blocks, columns 1
// to 5 and rows 1 to 6, follow their column's ground class, two blocks of row 8 have class 4, and
// the rest get attribute 3. Blocks have no items until drop_off_block links them. It writes to the
// save header and the town's kind flags, so clear the common block before and not after.
GrowthTown::GrowthTown() : blocks_(70) {
    common_data.save.header.scene = 7;
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    field_town_kind_flags[1 + 7 * 8] = field_town_kind_flags[2 + 7 * 8] = 0x200000;
    // The attribute for each ground class, with the class as index: class 0 gives 2 and class 2
    // gives 1. It is stored from bit 26 of the unit word upwards.
    static constexpr uint32_t kAttrOfClass[5] = {2, 3, 1, 3, 0};
    for (int row = 0; row < 10; row++)
        for (int column = 0; column < 7; column++) {
            field_block& b = blocks_[column + 7 * row];
            b = {};
            int cls = -1;
            if (row >= 1 && row <= 6 && column >= 1 && column <= 5) cls = ground_class_of_column(column);
            if (row == 8 && (column == 1 || column == 2)) cls = 4;
            const uint32_t attr = cls < 0 ? 3u : kAttrOfClass[cls];
            for (uint32_t& a : b.attrs) a = attr << 26;
        }
    field_.blocks = blocks_.data();
    field_.columns = 7;
    field_.rows = 10;
    field_.id = 0;
    field_current = &field_;
}
// The earlier field is not brought back; the pointer only becomes null, and only if it still leads
// here.
GrowthTown::~GrowthTown() {
    if (field_current == &field_) field_current = nullptr;
}
// Columns run from 1 to 5 and rows from 1 to 6, as the edge blocks have no saved items. Column 3
// of row 2 is block 1 * 5 + 3 - 1 = 7.
uint16_t* GrowthTown::items(int column, int row) { return common_data.save.town_items[(row - 1) * 5 + column - 1]; }
// The items begin 0x14 bytes into the island record and take 0x200 bytes per block, which is 256
// codes of 2 bytes.
uint16_t* GrowthTown::island(int b) { return reinterpret_cast<uint16_t*>(common_data.save.island + 0x14 + 0x200 * b); }
void GrowthTown::set_attr(int column, int row, int ux, int uz, uint32_t attribute) {
    blocks_[column + 7 * row].attrs[uz * 16 + ux] = attribute << 26;
}
// Adds the flag to those the block already has and links its items to the save, so what the game
// drops there can be read through items().
void GrowthTown::drop_off_block(int column, int row) {
    field_town_kind_flags[column + 7 * row] |= 0x10000;
    blocks_[column + 7 * row].items = items(column, row);
}

// Clears the entire common block, so call it before other set-up. Both the record pointer and the
// number are set, since code may use either to find the current player.
uint8_t* use_fresh_player(int n) {
    common_block_clear();
    player_record_init(::player_record(n));
    common_data.rt.player_record = ::player_record(n);
    common_data.rt.player_no = static_cast<uint8_t>(n);
    return ::player_record(n);
}

// Unlike the form that takes a town name, this one copies the town's name and id from the save, so
// they must be set beforehand. The name may be shorter than 8 characters and is filled with
// blanks; a longer one is cut. The player's house is not touched.
uint8_t* make_town_player(int n, const char* name, uint16_t player_id, bool current) {
    uint8_t* r = common_data.save.players[n];
    std::memset(r, ' ', 16);
    std::memcpy(r, name, std::min<size_t>(8, std::strlen(name)));
    std::memcpy(r + 8, common_data.save.town.name, 8);
    std::memcpy(r + 0x10, &player_id, 2);
    std::memcpy(r + 0x12, &common_data.save.town.town_id, 2);
    if (current) {
        common_data.rt.player_record = r;
        common_data.rt.player_no = static_cast<uint8_t>(n);
    }
    return r;
}

// Marks houses as having no owner: blank names and both ids 0xFFFF. Zeroed bytes would not say the
// same, and the ten letters of each mailbox need the status 255 to count as empty.
void empty_houses() {
    for (auto& house : common_data.save.houses) {
        std::memset(house, ' ', 16);
        const uint16_t none = 0xFFFF;
        std::memcpy(house + 0x10, &none, 2);
        std::memcpy(house + 0x12, &none, 2);
        for (int i = 0; i < 10; i++) house[0x1A30 + i * kMailLetterBytes + kMailStatus] = 255;
    }
}

// Names the town before it makes the players, because they copy the town's name. House assignments
// come after the houses are emptied and the map is reset, or they would be lost. There are names
// for up to four players; player 0 is the current one.
void town_with_players(int players, bool own_houses) {
    common_block_clear();
    std::memcpy(common_data.save.town.name, "Harbour ", 8);
    common_data.save.header.save_time = kRtcEmpty;
    empty_houses();
    house_reset_map();
    static const char* const kNames[4] = {"Maren", "Ilka", "Cy", "Dee"};
    for (int p = players - 1; p >= 0; p--) {
        make_town_player(p, kNames[p], static_cast<uint16_t>(0xF001 + p), p == 0);
        if (own_houses) house_assign(p, p);
    }
}

// Writes each group of templates as a pair of resources, a table and its data, and starts the
// archives once the pairs are in place. An archive is as long as its highest number requires:
// entries 3 and 7 alone make one of 8.
void LetterArchives::install(FakeNeighbours& fakes) const {
    const auto put = [&](const std::map<int, std::string>& entries, int table, int data) {
        if (entries.empty()) return; // no archive: every template is missing
        auto [t, d] = text_archive(entries, entries.rbegin()->first + 1);
        fakes.data_resources[table] = t;
        fakes.data_resources[data] = d;
    };
    put(header, 21, 20);
    put(body, 2, 1);
    put(footer, 11, 10);
    put(composed[0], 19, 18);
    put(composed[1], 4, 3);
    put(composed[2], 6, 5);
    put(composed[3], 8, 7);
    put(composed[4], 13, 12);
    text_letter_archives_init();
}

// Changes the installed table in place and swaps only the entries needed for writing and
// delivering letters, so the other fakes go on working. It saves nothing; the fakes come back when
// a table is installed again. The name cache is emptied so that names found under earlier data are
// not used.
void use_real_letters() {
    const MessageServices real = message_program_table();
    MessageServices& s = message_services();
#define ORV_REAL(entry) s.entry = real.entry
    ORV_REAL(text_set_letter_word);
    ORV_REAL(text_set_letter_word_article);
    ORV_REAL(text_fill_letter);
    ORV_REAL(text_fill_letter_wide);
    ORV_REAL(mail_clear);
    ORV_REAL(mail_clear_all);
    ORV_REAL(mail_kept_letter_clear);
    ORV_REAL(mail_find_empty);
    ORV_REAL(mail_copy);
    ORV_REAL(mail_set_person);
    ORV_REAL(mail_set_sender_npc);
    ORV_REAL(mail_trimmed_length);
    ORV_REAL(mail_send);
    ORV_REAL(mail_deliver_to_house);
    ORV_REAL(mail_store_at_post_office);
    ORV_REAL(mail_milestone_letters);
    ORV_REAL(npc_id_clear);
    ORV_REAL(npc_record_is_empty);
    ORV_REAL(npc_record_index_of);
    ORV_REAL(npc_kind_of_id);
    ORV_REAL(npc_name_from_resource);
    ORV_REAL(npc_name_of);
    ORV_REAL(npc_memory_ref_clear);
    ORV_REAL(npc_work_record);
    ORV_REAL(npc_work_record_clear);
    ORV_REAL(npc_find_player_memory);
    ORV_REAL(npc_receive_letter);
    ORV_REAL(npc_letter_check);
    ORV_REAL(npc_letter_score);
    ORV_REAL(npc_clothing_gift_step);
    ORV_REAL(npc_deliver_pending_gifts);
    ORV_REAL(npc_letters_day_step);
    ORV_REAL(shop_random_paper);
    ORV_REAL(npc_random_name);
#undef ORV_REAL
    npc_name_cache = NpcNameCache{};
}

// A town for letter tests: program letter functions, known town id, up to four players who each
// own the house of their number, and empty villager records. The pending reply of each player is
// cleared explicitly and the post office reset, so no letter is waiting at the start.
void letter_town(int players) {
    use_real_letters();
    common_block_clear();
    std::memcpy(common_data.save.town.name, "Harbour ", 8);
    common_data.save.town.town_id = 0x3005;
    empty_houses();
    house_reset_map();
    static const char* const kNames[4] = {"Maren", "Ilka", "Cy", "Dee"};
    for (int p = players - 1; p >= 0; p--) {
        make_town_player(p, kNames[p], static_cast<uint16_t>(0xF001 + p), p == 0);
        house_assign(p, p);
        npc_memory_ref_clear(common_data.save.players[p] + kPlayerPendingReply);
    }
    post_office_reset();
    npc_record_clear_n(common_data.save.villagers[0], kTownVillagers);
}

GoodsFixture::GoodsFixture() { goods_clear_lists(); }
GoodsFixture::~GoodsFixture() { goods_clear_lists(); }

// Adds the ending 0 itself, so tests pass only the codes. The goods module receives a pointer to
// the stored list, which therefore stays in the fixture until its destructor clears the module's
// lists. Installing replaces all types of a kind at once, so the lists of the other types are read
// back and passed along.
void GoodsFixture::list(int kind, int type, std::vector<uint16_t> codes) {
    codes.push_back(0);
    auto& stored = lists_[{kind, type}] = std::move(codes);
    GoodsKindLists kind_lists{};
    for (int t = 0; t < kGoodsListTypes; t++) kind_lists.lists[t] = goods_list(kind, t);
    kind_lists.lists[type] = stored.data();
    goods_install_lists(kind, kind_lists);
}

// Makes evenly spaced codes: run(0x2000, 3, 2) gives 0x2000, 0x2002 and 0x2004.
std::vector<uint16_t> GoodsFixture::run(uint16_t first, int n, int step) {
    std::vector<uint16_t> codes;
    for (int i = 0; i < n; i++) codes.push_back(static_cast<uint16_t>(first + i * step));
    return codes;
}

// Lays the program's demo and event entries over the table installed now and keeps a copy of that
// table for the destructor. Objects that save and restore tables in this way must be destroyed in
// reverse order.
RealDemoAndEvents::RealDemoAndEvents() : saved_(message_services()) {
    MessageServices s = saved_;
    demo_services(s);
    event_services(s);
    install_message_services(s);
}

RealDemoAndEvents::~RealDemoAndEvents() { install_message_services(saved_); }

// Offers a handover table of its own in state 2 and remembers the earlier pointer, which may be
// null.
HandoverStand::HandoverStand() : saved_(service_table_pointers().handover) {
    table_.state = 2;
    service_table_pointers().handover = &table_;
}
HandoverStand::~HandoverStand() { service_table_pointers().handover = saved_; }
// Plays the receiving side of a handover for one frame. On the demo board, 2 at (4, 3) gives the
// item at (5, 0), which is recorded, and 3 carries no item. The request is then wiped, so it is
// served once, and the giver stays set until a frame without a new request clears it.
void HandoverStand::frame() {
    const uint16_t move = demo_board_get(4, 3);
    if (move != 2 && move != 3) {
        table_.giver = nullptr;
        return;
    }
    table_.item = move == 2 ? demo_board_get(5, 0) : 0;
    if (move == 2) given.push_back(table_.item);
    demo_board_set(4, 3, 0);
    for (int32_t c = 0; c < 3; c++) demo_board_set(5, c, 0);
    table_.giver = &talker_;
}

namespace {
EventNeighbourFakes* g_event_fakes = nullptr;
} // namespace

// Begins with the program's hooks and replaces the ones below with functions that log or answer
// from this object. As plain functions they reach it through g_event_fakes, so only one object can
// be active.
EventNeighbourFakes::EventNeighbourFakes() {
    g_event_fakes = this;
    EventNeighbourHooks& h = event_neighbour_hooks;
    h = event_neighbour_program_hooks();
    // The question is logged before it is answered, so refused types appear in the log too.
    h.player_lib_can_request_for = [](PlayState*, int32_t type) -> int32_t {
        g_event_fakes->log.add("can_request_for(" + std::to_string(type) + ")");
        return g_event_fakes->refused_types.count(type) ? 0 : 1;
    };
    h.player_lib_request_talk_hold = [](PlayState*, Actor*, int32_t turn) -> int32_t {
        g_event_fakes->log.add("talk_hold(" + std::to_string(turn) + ")");
        return g_event_fakes->talk_hold_answer;
    };
    h.player_lib_request_after_talk = [](PlayState*, int32_t flag, int32_t value) -> int32_t {
        g_event_fakes->log.add("after_talk(" + std::to_string(flag) + "," + std::to_string(value) + ")");
        return 1;
    };
    // The position is rounded to whole units for the log, which keeps tiny float differences out
    // of the comparison; y is not logged.
    h.player_lib_request_enter_door = [](PlayState*, const Vec3f* p, uint16_t angle, int32_t kind, Actor*,
                                         int32_t priority) -> int32_t {
        g_event_fakes->log.add("enter_door(" + std::to_string(std::lround(p->x)) + "," +
                               std::to_string(std::lround(p->z)) + "," + std::to_string(angle) + "," +
                               std::to_string(kind) + "," + std::to_string(priority) + ")");
        return g_event_fakes->enter_door_answer;
    };
    h.player_lib_in_or_requested_16 = [](PlayState*) -> int32_t {
        g_event_fakes->log.add("raise_16");
        return 1;
    };
    h.m_player_get_door_actor = [](PlayState*) -> Actor* { return g_event_fakes->door_actor; };
    // With no pointer scripted, any pointer counts as held; otherwise only the scripted one does.
    h.player_lib_holds_pointer = [](PlayState*, void* pointer) -> int32_t {
        return g_event_fakes->held_pointer == nullptr || g_event_fakes->held_pointer == pointer;
    };
    h.player_lib_can_be_controlled = [](PlayState*) -> int32_t { return g_event_fakes->can_be_controlled; };
    h.town_in_exception_state = []() -> int32_t { return g_event_fakes->exception_state; };
    h.play_scene_entry_flag = []() -> int32_t { return g_event_fakes->scene_entry_flag; };
}

// Returns to the program's hooks, not to a table that was installed before this object.
EventNeighbourFakes::~EventNeighbourFakes() {
    event_neighbour_hooks = event_neighbour_program_hooks();
    g_event_fakes = nullptr;
}

} // namespace orv::game_test

namespace orv::game_test {

namespace {
PlayerShell* active_player_shell = nullptr;
CallLog& player_log() { return FakeNeighbours::active()->log; }
// A hook is a plain function with no room for its own name, so the name is a template argument and
// each name makes its own function. Such an argument must have static storage, which is why the
// names below are constants of the namespace and not string literals.
template <const char* Name>
void log_hook(PlayerActor*, PlayState*) {
    player_log().add(Name);
}
constexpr char kSunStart[] = "sun_level_start", kSunEnd[] = "sun_level_end", kSunFix[] = "sun_fix_date",
               kSunStep[] = "sun_level_step", kGlow[] = "glow_step", kCamera[] = "camera_buttons",
               kFront[] = "front_probe", kTree[] = "tree_bump", kItems[] = "item_effects", kFoot[] = "foot_effect",
               kToolSwitch[] = "tool_switch", kHeld[] = "draw_held_item";
} // namespace

// Sets up the program's player on top of a PlayShell, with its neighbours and frame hooks logged.
// The player services go back to the program's entries, so the player answers set in
// FakeNeighbours have no effect while the shell lives, except where fake_action_condition brings
// one back. What is replaced is saved first for the destructor.
PlayerShell::PlayerShell(FakeNeighbours& fakes, double frame_factor) : fakes_(fakes), shell_(frame_factor) {
    active_player_shell = this;
    saved_neighbours_ = player_neighbours;
    saved_hooks_ = player_frame_hooks;
    saved_services_ = player_services();
    // Saved entry by entry, so a test may replace single actions and still leave the tables as
    // they were found.
    for (int a = 0; a < kPlayerActions; ++a) {
        saved_setup_[a] = m_player_action_setup_table[a];
        saved_main_[a] = m_player_action_main_table[a];
        saved_leave_[a] = m_player_action_leave_table[a];
    }
    install_player_services(player_program_table());
    PlayerNeighbours n = player_neighbours_program_table();
    n.submenu_overlay_select_player = [](submenu_manager*) { player_log().add("select_player"); };
    // Hands back the procedure it was given, so the menu code runs it directly without loading an
    // overlay.
    n.submenu_overlay_resolve = [](ActorProc proc, submenu_manager*, int32_t) {
        player_log().add("resolve");
        return proc;
    };
    n.submenu_overlay_player_current = [](submenu_manager*) { return 1; };
    n.field_update_player_state = [](PlayState*) { player_log().add("field_update_player_state"); };
    n.sound_set_walk = [](int32_t kind, float ratio) {
        char text[64];
        std::snprintf(text, sizeof text, "sound_set_walk(%d,%.3f)", kind, ratio);
        player_log().add(text);
    };
    n.bgm_tool_state = [](int32_t group, int32_t value) {
        player_log().add("bgm_tool_state(" + std::to_string(group) + "," + std::to_string(value) + ")");
    };
    n.effect_make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, int32_t, int32_t, int32_t) {
        player_log().add("effect_make(" + std::to_string(type) + ")");
        return 1;
    };
    n.effect_kill = [](int32_t type, int32_t) { player_log().add("effect_kill(" + std::to_string(type) + ")"); };
    player_neighbours = n;
    // Starts from the smallest working set of hooks. The ones replaced below add only a log line,
    // so the order of the steps within a frame can be checked without their effects.
    PlayerFrameHooks h = player_frame_hooks_least();
    h.sun_level_start = &log_hook<kSunStart>;
    h.sun_level_end = &log_hook<kSunEnd>;
    h.sun_fix_date = &log_hook<kSunFix>;
    h.sun_level_step = &log_hook<kSunStep>;
    h.glow_step = &log_hook<kGlow>;
    h.camera_buttons = &log_hook<kCamera>;
    h.front_probe = &log_hook<kFront>;
    h.tree_bump = &log_hook<kTree>;
    h.item_effects = &log_hook<kItems>;
    h.foot_effect = &log_hook<kFoot>;
    h.tool_switch = &log_hook<kToolSwitch>;
    h.draw_held_item = &log_hook<kHeld>;
    h.tool_kind = [](PlayerActor*, int32_t) { return active_player_shell->tool_kind; };
    h.door_wants_knock = [](PlayerActor*, PlayState*) { return active_player_shell->knock; };
    player_frame_hooks = h;
    // The full player record is allocated aligned and zeroed, and then replaces the simple actor
    // that the PlayShell had put at the head of the player's list. Its constructor function is not
    // run here; construct() or ready_for_actions() prepares it.
    player_ = static_cast<PlayerActor*>(::operator new (sizeof(PlayerActor), std::align_val_t{16}));
    std::memset(static_cast<void*>(player_), 0, sizeof(PlayerActor));
    player_->actor.profile_id = 0;
    player_->actor.part = kPartPlayer;
    collider_check_list_ct(play(), &play()->collision_check);
    play()->actors.lists[kPartPlayer].head = &player_->actor;
    play()->actors.lists[kPartPlayer].count = 1;
}

// Takes the player off the list before its memory is freed, so the play state is not left with a
// dead pointer. If the list's head is another actor by now, it is left alone. Runtime player data
// and deferred requests are cleared too, as they would otherwise reach the next test.
PlayerShell::~PlayerShell() {
    if (play()->actors.lists[kPartPlayer].head == &player_->actor) shell_.remove_player();
    ::operator delete (player_, std::align_val_t{16});
    player_neighbours = saved_neighbours_;
    player_frame_hooks = saved_hooks_;
    install_player_services(saved_services_);
    for (int a = 0; a < kPlayerActions; ++a) {
        m_player_action_setup_table[a] = saved_setup_[a];
        m_player_action_main_table[a] = saved_main_[a];
        m_player_action_leave_table[a] = saved_leave_[a];
    }
    common_data.rt.player = {};
    player_lib_deferred_clear();
    active_player_shell = nullptr;
}

// Resets the core and then the town, and finally points at player 0's record, which has to wait
// until the common block has been cleared. It is static because it must run before a shell is
// built.
void PlayerShell::fresh_player_town() {
    reset_game_core();
    fresh_town();
    common_data.rt.player_record = common_data.save.players[0];
}

// The order matters: the town clears the common block, the field must be current before the player
// acts on it, and the player's place is written after the animations are ready. The animation set
// has to outlive the rig, since the player keeps pointers to its skeleton.
void PlayerFieldRig::start(FakeNeighbours& fakes, PlayerAnimationSet& anims, const Vec3f& pos) {
    PlayerShell::fresh_player_town();
    field = std::make_unique<CollisionField>(2, 2);
    shell = std::make_unique<PlayerShell>(fakes);
    p = shell->player();
    play = shell->play();
    game_current_state = &play->state;
    shell->ready_for_actions(anims);
    p->actor.world.pos = pos;
    p->actor.scale = {0.01f, 0.01f, 0.01f};
}

void PlayerShell::construct() { m_player_ct_entry(&player_->actor, play()); }
// A short way to a player that can run actions without the full constructor. Both animation
// players share one joint table and one morph table. The indexes start at -1, which is no
// animation's number, so none counts as already playing.
void PlayerShell::ready_for_actions(PlayerAnimationSet& anims) {
    PlayerActor* p = player_;
    keyframe_skeleton_ct(&p->anime_main, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
    keyframe_skeleton_ct(&p->anime_part, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
    p->anime_main_index = p->anime_part_index = p->joint_split_kind = -1;
    m_player_fill_service_table(&p->service_table);
}
// Brings back the scripted action condition, which the constructor replaced with the program's.
// Only that entry changes, and the shell's destructor restores the table it saved.
void PlayerShell::fake_action_condition() {
    PlayerServices services = player_services();
    services.player_lib_action_condition = [](PlayState*) -> int32_t {
        return FakeNeighbours::active()->player_action_condition;
    };
    install_player_services(services);
}
void PlayerShell::move() { m_player_move_entry(&player_->actor, play()); }
void PlayerShell::draw() { m_player_draw_entry(&player_->actor, play()); }
void PlayerShell::destruct() { m_player_dt_entry(&player_->actor, play()); }

// Gives each animation the same still keys and 20 frames, then applies the listed frame counts.
// The program's tables point at these records, so the set must live as long as a player uses them.
// Listed numbers must be below kPlayerAnimations.
PlayerAnimationSet::PlayerAnimationSet(std::initializer_list<std::pair<int, int16_t>> frame_counts) {
    for (int i = 0; i < kPlayerAnimations; ++i) {
        records[i] = {flags, keys, counts, constants, 0, 20};
        m_player_anime_table[i] = &records[i];
    }
    m_player_skeletons[0] = m_player_skeletons[1] = &skeleton;
    for (auto [i, n] : frame_counts) records[i].frame_count = n;
}

// Leaves null in the tables, not earlier entries, so a set built inside another one would take the
// outer one's animations away.
PlayerAnimationSet::~PlayerAnimationSet() {
    for (auto& a : m_player_anime_table) a = nullptr;
    m_player_skeletons[0] = m_player_skeletons[1] = nullptr;
}

// Answers false and changes nothing while a demo blocks event scenes. Otherwise it stores the
// exit, with demo type 14 only for event type 7 at a landmark block and 13 in other cases. The
// exit is not ready yet; set_event_scene_exit_ready releases it. The record must hold as many
// bytes as the stored exit.
bool pend_event_scene_exit(int32_t event_type, uint8_t exit_state, const void* exit_record, bool landmark_block) {
    if (demo_blocks_event_scene()) return false;
    EventSceneExit& e = common_data.rt.events.scene_exit;
    e.demo_type = event_type == 7 && landmark_block ? 14 : 13;
    std::memcpy(e.exit, exit_record, sizeof e.exit);
    e.event_type = event_type;
    e.state = exit_state;
    e.ready = 0;
    return true;
}

void set_event_scene_exit_ready() { common_data.rt.events.scene_exit.ready = 1; }

// Predicts one frame of the player's turn. The difference is cut to 16 bits, so the turn goes the
// short way round: from 0x7000 to 0x9000 it is +8192. About 0.293 of it is turned, at least 50 and
// at most 2,500: a difference of 1000 gives 292, 10000 gives 2500, and 100 gives 50. A step that
// would pass the target stops on it, as from 80 to 100.
int16_t player_facing_eased(int16_t from, int16_t to) {
    if (from == to) return to;
    const int32_t diff = static_cast<int16_t>(to - from);
    float s = static_cast<float>(diff) * 0.29289323f;
    if (s > 50.0f || s < -50.0f)
        s = std::clamp(s, -2500.0f, 2500.0f);
    else
        s = diff >= 0 ? 50.0f : -50.0f;
    const int32_t step = static_cast<int32_t>(s);
    const int32_t left = diff - step;
    return (step > 0 && left < 0) || (step <= 0 && left > 0) ? to : static_cast<int16_t>(from + step);
}

} // namespace orv::game_test
