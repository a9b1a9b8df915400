#include "support/game/game_harness.h"

#include "console/clock/clock.h"
#include "fixtures/rarc_builder.h"
#include "static/Qsystem/qw_archives.h"
#include "game/svc_control.h"
#include "game/title.h"
#include "game/transition.h"
#include "game/debug_registers.h"
#include "game/svc_audio.h"
#include "game/svc_disc.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_os.h"
#include "game/svc_player.h"
#include "game/svc_tovarin.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orv::game_test {

namespace {

FakeNeighbours* g_fakes = nullptr;

void rec(const std::string& call) {
    if (g_fakes) g_fakes->log.add(call);
}
std::string num(int64_t v) { return std::to_string(v); }

EngineServices fake_engine() {
    EngineServices s = engine_standins();
    s.QW_InitSystem = [] { rec("QW_InitSystem"); };
    s.QW_Shutdown = [] { rec("QW_Shutdown"); };
    s.QW_BeginFrame = [] { rec("QW_BeginFrame"); };
    s.QC_QUTGamePad_copyAllStatus = [](uint8_t out[4][16]) { std::memcpy(out, g_fakes->pad_status, 64); };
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
    s.bootscreen_frame = [] {
        if (g_fakes->bootscreen_frames.empty()) return int32_t{0};
        const int32_t v = g_fakes->bootscreen_frames.front();
        g_fakes->bootscreen_frames.pop_front();
        return v;
    };
    s.bootflags_check_disc_version = [] { rec("bootflags_check_disc_version"); };
    s.reset_watch_init = [] { rec("reset_watch_init"); };
    s.reset_watch_request = []() -> int32_t { return g_fakes->reset_request; };
    s.QW_SetFullFrame = [](int32_t flag) { rec("QW_SetFullFrame(" + num(flag) + ")"); };
    s.bootscreen_logo_draw = [](TwoEndArena*, int32_t level) { rec("bootscreen_logo_draw(" + num(level) + ")"); };
    s.gfxemu_texture_cache_reset = [] { rec("gfxemu_texture_cache_reset"); };
    s.gfxemu_process_list = [](const GfxCommand* list) {
        rec("gfxemu_process_list");
        if (g_fakes->walk_submitted) g_fakes->submitted.push_back(walk_gfx(list));
    };
    s.debug_print_at = [](int32_t x, int32_t y, const char* text) {
        g_fakes->printed.push_back(num(x) + "," + num(y) + ":" + text);
    };
    return s;
}

AudioServices fake_audio() {
    AudioServices s = audio_standins();
    s.Vx_Init = [](void (*)(), const void*, int32_t, void*, uint32_t size, int32_t) {
        rec("Vx_Init(" + num(size) + ")");
    };
    s.Vx_IsReady = [] {
        rec("Vx_IsReady");
        return int32_t{g_fakes->sound_ready_after-- <= 0 ? 1 : 0};
    };
    s.Vx_FrameUpdate = [] { rec("Vx_FrameUpdate"); };
    s.Vx_StartStep = [] { rec("Vx_StartStep"); };
    s.Vx_StartupDone = [] {
        if (g_fakes->startup_done.empty()) return int32_t{1};
        const int32_t v = g_fakes->startup_done.front();
        g_fakes->startup_done.pop_front();
        return v;
    };
    s.Vx_AllPlayersIdle = [] { return g_fakes->all_players_idle; };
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
    s.Vx_SourceSeStart = [](uint16_t n, uint16_t a, float d) {
        rec("Vx_SourceSeStart(" + num(n) + "," + num(a) + "," + num(static_cast<int64_t>(d)) + ")");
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
    return s;
}

} // namespace

int CallLog::count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls_) n += c == name;
    return n;
}

std::vector<std::string> CallLog::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

FakeNeighbours* FakeNeighbours::active() { return g_fakes; }

FakeNeighbours::FakeNeighbours() {
    g_fakes = this;
    install_engine_services(fake_engine());
    install_audio_services(fake_audio());
    OsServices os = os_standins();
    os.os_get_memory_size = [](uint32_t* size, uint32_t* second, uint32_t* third) {
        if (size) *size = g_fakes->memory_size;
        if (second) *second = g_fakes->memory_size;
        if (third) *third = 0;
    };
    os.delay_ms = [](uint32_t ms) { rec("delay_ms(" + num(ms) + ")"); };
    install_os_services(os);
    DiscServices disc = disc_standins();
    disc.pc_save_buffers_alloc = [] { rec("pc_save_buffers_alloc"); };
    install_disc_services(disc);
    AssetServices assets = asset_standins();
    assets.boot_fixup_tables = [] { return g_fakes->fixups; };
    assets.asset_read = [](const char* path, void*, uint32_t size, uint32_t offset, int32_t, int32_t swap) {
        rec(std::string("asset_read(") + (path ? path : "-") + "," + num(size) + "," + num(offset) + "," + num(swap) +
            ")");
    };
    assets.asset_swap_record_tables = [] { rec("asset_swap_record_tables"); };
    install_asset_services(assets);
    MessageServices messages = message_standins();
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
    messages.npc_clear_slots = [] { rec("npc_clear_slots"); };
    messages.npc_records_from_list = [](const uint8_t* list) {
        rec("npc_records_from_list(" + num(list != nullptr ? list[0] : -1) + ")");
    };
    messages.npc_home_positions = [] { rec("npc_home_positions"); };
    messages.mail_clear_all = [](uint8_t*, int32_t count) { rec("mail_clear_all(" + num(count) + ")"); };
    messages.mail_kept_letter_clear = [](uint8_t*) { rec("mail_kept_letter_clear"); };
    messages.npc_id_clear = [](uint8_t*) { rec("npc_id_clear"); };
    messages.npc_memory_ref_clear = [](uint8_t*) { rec("npc_memory_ref_clear"); };
    messages.font_list_prepare = [](GraphContext*) { rec("font_list_prepare"); };
    messages.event_player_flag_b = []() -> int32_t { return g_fakes->player_flag_b; };
    messages.event_slot_data = [](int32_t type, int32_t kind) -> uint8_t* {
        auto it = g_fakes->event_slots.find({type, kind});
        return it == g_fakes->event_slots.end() ? nullptr : it->second;
    };
    install_message_services(messages);
    PlayerServices player = player_standins();
    player.player_lib_wide_view_active = []() -> int32_t { return g_fakes->wide_view; };
    player.player_lib_action = [](PlayState*) -> int32_t { return g_fakes->player_action; };
    player.player_lib_demo_value_set = [](int32_t value) { rec("player_lib_demo_value_set(" + num(value) + ")"); };
    player.player_lib_demo_pad_set = [](uint16_t b1, uint16_t b2, int8_t x, int8_t y) {
        rec("player_lib_demo_pad_set(" + num(b1) + "," + num(b2) + "," + num(x) + "," + num(y) + ")");
    };
    player.player_lib_request_service_2 = [](PlayState*) { rec("player_lib_request_service_2"); };
    install_player_services(player);
    messages = message_services();
    messages.event_cur_player_flag_a_or_c = []() -> int32_t { return g_fakes->no_rain_flag; };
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
    install_message_services(messages);
    ControlServices control = control_standins();
    control.weather_is_changing = []() -> int32_t { return g_fakes->weather_changing; };
    install_control_services(control);
    MenuServices menus = menu_standins();
    menus.hold_gauge_draw = [](GameState* state) {
        if (g_fakes->on_frame) g_fakes->on_frame(state);
    };
    menus.player_list_a_complete = []() -> int32_t { return g_fakes->list_a_complete; };
    menus.player_list_b_complete = []() -> int32_t { return g_fakes->list_b_complete; };
    install_menu_services(menus);
    TovarinServices tovarin = tovarin_standins();
    tovarin.tovarin_mount_archive = [] { rec("tovarin_mount_archive"); };
    tovarin.tovarin_set_card_reader = [](CardReader) { rec("tovarin_set_card_reader"); };
    install_tovarin_services(tovarin);
}

FakeNeighbours::~FakeNeighbours() {
    install_engine_services(engine_standins());
    install_audio_services(audio_standins());
    install_os_services(os_standins());
    install_disc_services(disc_standins());
    install_asset_services(asset_standins());
    install_message_services(message_standins());
    install_player_services(player_standins());
    install_menu_services(menu_standins());
    install_tovarin_services(tovarin_standins());
    install_control_services(control_standins());
    g_fakes = nullptr;
}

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

ResourceArchives resource_archives(const std::map<int, orv::fixtures::Bytes>& contents) {
    const auto build = [&](int first, int last) {
        orv::fixtures::RarcSpec spec;
        spec.root = "data";
        for (int n = first; n <= last; ++n) {
            auto it = contents.find(n);
            spec.files.push_back(
                {std::string("data/") + qw_data_resource_name(n),
                 it != contents.end() ? it->second : orv::fixtures::Bytes(32, static_cast<uint8_t>(n))});
        }
        return orv::fixtures::build_rarc(spec);
    };
    return {build(0, 23), build(24, 75)};
}

StateShell::StateShell(double frame_factor) {
    state_.graph = graph_context();
    set_frame_factor(frame_factor);
}
StateShell::~StateShell() { graph_context()->frame_factor = 1.0; }
void StateShell::set_frame_factor(double factor) { graph_context()->frame_factor = factor; }

namespace {
int64_t g_clock_ns = 0;
int64_t g_clock_step = 0;
int64_t clock_source() {
    const int64_t now = g_clock_ns;
    g_clock_ns += g_clock_step;
    return now;
}
} // namespace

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

ScriptedRandom::ScriptedRandom(uint32_t seed) {
    g_random_queue.clear();
    random_set_seed(seed);
    random_set_source(&scripted_float);
}
ScriptedRandom::~ScriptedRandom() {
    random_set_source(nullptr);
    g_random_queue.clear();
}
void ScriptedRandom::queue(std::initializer_list<float> values) {
    g_random_queue.insert(g_random_queue.end(), values.begin(), values.end());
}

uint8_t* CommonBlockBuilder::at(uint32_t offset) {
    return reinterpret_cast<uint8_t*>(&common_data.save) + base_ + offset;
}
CommonBlockBuilder& CommonBlockBuilder::u8(uint32_t offset, uint8_t v) { return bytes(offset, &v, 1); }
CommonBlockBuilder& CommonBlockBuilder::u16(uint32_t offset, uint16_t v) { return bytes(offset, &v, 2); }
CommonBlockBuilder& CommonBlockBuilder::u32(uint32_t offset, uint32_t v) { return bytes(offset, &v, 4); }
CommonBlockBuilder& CommonBlockBuilder::bytes(uint32_t offset, const void* data, uint32_t n) {
    std::memcpy(at(offset), data, n);
    return *this;
}

namespace {
ScriptedField* g_field = nullptr;
} // namespace

ScriptedField* ScriptedField::active() { return g_field; }

ScriptedField::ScriptedField(int columns_in, int rows_in) : columns(columns_in), rows(rows_in) {
    g_field = this;
    CameraFieldCalls& c = camera_field_calls;
    c.current_id = []() -> uint16_t { return g_field->id; };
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
    c.attr_at_unit = [](int32_t ux, int32_t uz) -> uint32_t {
        auto it = g_field->units.find({ux, uz});
        return it == g_field->units.end() ? 0 : it->second.first;
    };
    c.height_at_unit = [](int32_t ux, int32_t uz) -> float {
        auto it = g_field->units.find({ux, uz});
        return it == g_field->units.end() ? 0.0f : it->second.second;
    };
}

ScriptedField::~ScriptedField() {
    camera_field_calls = camera_field_defaults();
    g_field = nullptr;
}

void PlayShell::Free::operator()(PlayState* p) const { ::operator delete (p, std::align_val_t{16}); }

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

PlayShell::~PlayShell() {
    if (play_running == play_.get()) play_running = nullptr;
    graph_context()->frame_factor = 1.0;
}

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

void StateRunner::start(GameState* state, GameStateProc init) {
    stop();
    state_ = state;
    game_ct(state_, init, graph_context());
}

void StateRunner::stop() {
    if (state_ != nullptr) game_dt(state_);
    state_ = nullptr;
}

bool StateRunner::frame() {
    graph_setup_lists(graph_context());
    state_->main(state_);
    return state_->running != 0;
}

int StateRunner::frames_until_end(int limit) {
    for (int i = 1; i <= limit; i++)
        if (!frame()) return i;
    return -1;
}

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
