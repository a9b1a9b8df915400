// The game test harness: recording fakes of the neighbouring subsystems' tables, a walker of
// display lists, a state shell with a settable frame factor, a fixed console clock, a scripted
// random generator and builders of the common block and player records by offset. Every game
// test uses these; later game modules extend them here.
#pragma once

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/svc_assets.h"
#include "game/svc_engine.h"
#include "static/gamemath/matrix.h"
#include "port/input/game_pointer.h"
#include "game/m_field_make.h"
#include "static/debug/gfxprint.h"
#include "fixtures/byte_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace orv::game_test {

// The calls the fakes saw, in order, as "name" or "name(args)".
class CallLog {
public:
    void add(std::string call) { calls_.push_back(std::move(call)); }
    void clear() { calls_.clear(); }
    const std::vector<std::string>& all() const { return calls_; }
    int count(const std::string& name) const;
    bool has(const std::string& call) const { return count(call) > 0; }
    // The calls that start with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const;

private:
    std::vector<std::string> calls_;
};

struct FaultClientCall {
    FaultClientProc proc;
    const char* user;
    uint32_t mask;
    int32_t priority;
    uint32_t flags;
};

// Installs recording fakes into every neighbour table while it lives (one at a time); the
// stand-ins come back when it is destroyed. Answers are set through the public members.
class FakeNeighbours {
public:
    FakeNeighbours();
    ~FakeNeighbours();
    FakeNeighbours(const FakeNeighbours&) = delete;
    FakeNeighbours& operator=(const FakeNeighbours&) = delete;

    CallLog log;
    // Disc files that QC_QKRDvdRipper_loadToMain finds (whole contents).
    std::map<std::string, std::string> disc_files;
    // Answers of the sound interface's start-up: Vx_IsReady turns 1 after this many asks.
    int sound_ready_after = 0;
    // Vx_StartupDone's answers, front first; 1 once empty.
    std::deque<int32_t> startup_done;
    // Answers of Vx_AllPlayersIdle (the object sounds are quiet) and Vx_MusicPlayersIdle.
    int32_t all_players_idle = 0, music_players_idle = 0;
    // bootscreen_frame's answers, front first; 0 once empty.
    std::deque<int32_t> bootscreen_frames;
    // The exception pad's reads {pressed, held}, front first; -1 (no report) once empty.
    std::deque<std::pair<uint32_t, uint32_t>> exception_pad;
    uint32_t memory_size = 0x01000000;
    BootFixupTables fixups{};
    std::vector<FaultClientCall> fault_clients;
    // Called from the menu table's per-frame gauge draw with the running state (once per frame).
    std::function<void(GameState*)> on_frame;
    // The opcodes (top bytes of word 0) of every submitted frame, walked from the head list.
    std::vector<std::vector<GfxCommand>> submitted;
    bool walk_submitted = true;
    // The console pads' status records that the engine copies (u16 buttons, stick x, stick y,
    // second stick x, second stick y, ...), the engine's repeat masks, the demo play number.
    uint8_t pad_status[4][16] = {};
    uint16_t repeat_mask[4] = {};
    int32_t demo_play_no = 0;
    // The town events: the current player's no-rain flag (group 0 or 2), the flags of active
    // events by type, the event types active this hour, the events' weather of the day (-1:
    // none); whether the weather actor is changing the shown weather.
    int32_t no_rain_flag = 0;
    std::map<int32_t, uint32_t> event_flags;
    std::set<int32_t> active_events;
    int16_t weather_override = -1;
    int32_t weather_changing = 0;
    // The soft-reset watcher's request state.
    int32_t reset_request = 0;
    void set_pad(int pad, uint16_t buttons, int8_t x = 0, int8_t y = 0, int8_t cx = 0, int8_t cy = 0) {
        std::memcpy(pad_status[pad], &buttons, 2);
        pad_status[pad][2] = static_cast<uint8_t>(x);
        pad_status[pad][3] = static_cast<uint8_t>(y);
        pad_status[pad][4] = static_cast<uint8_t>(cx);
        pad_status[pad][5] = static_cast<uint8_t>(cy);
    }
    // Scripted pads: one entry per engine pad read, front first; each sets the pads it names
    // (the others keep their status). Once empty the status stands.
    struct PadFrame {
        int pad;
        uint16_t buttons;
        int8_t x = 0, y = 0, cx = 0, cy = 0;
    };
    std::deque<std::vector<PadFrame>> pad_script;
    void script_pads(std::initializer_list<std::vector<PadFrame>> frames) {
        for (const auto& f : frames) pad_script.push_back(f);
    }
    // The port pointer the touch controls read (button bit 2 action, bit 0 move).
    hmts::GamePointerState pointer{};
    // Villager and structure services with their pools: installed by install_services(), which
    // the scene set-up's pointer clear undoes.
    void install_services();
    std::vector<std::pair<void*, int32_t>> pool_storage; // {storage, 2 villager / 3 structure}
    int16_t villager_model_bank = 0;
    // item_icon_kind's answers by item code (0 for others).
    std::map<uint16_t, int32_t> icon_kinds;
    // The menus' answers whether the current player's collection lists are complete.
    int32_t list_a_complete = 0, list_b_complete = 0;
    // Answers of the message, player and menu fakes.
    int32_t message_closed = 1;
    int32_t demo_active = 0;
    int32_t npc_kind = 0;
    int32_t random_paper = 0;
    int32_t player_action = 7;
    int32_t player_requested_action = -1;
    uint8_t player_status = 0x80;
    float hand_offset_x = 0.0f, hand_offset_y = 0.0f;
    // Texts given to debug_print_at and the engine console.
    std::vector<std::string> printed;
    // The event slot data areas by (type, kind) (null when absent) and the wider view of the
    // player library.
    std::map<std::pair<int32_t, int32_t>, uint8_t*> event_slots;
    int32_t wide_view = 0;
    // The data resources in ARAM by number (resource n lives at ARAM address (n + 1) << 24).
    std::map<int, std::vector<uint8_t>> data_resources;
    // Event flags a, b, c of the current player; villager room layouts by (villager id, n).
    int32_t event_flag_a = 0, event_flag_b = 0, event_flag_c = 0;
    std::map<std::pair<uint16_t, int32_t>, int32_t> npc_room_layouts;
    // The string archive's strings by number (string_get pads and cuts them).
    std::map<int32_t, std::string> strings;
    // Insert words given to the message window by slot.
    std::map<int32_t, std::string> insert_words;
    // The pick-up result of field items by code (others stay).
    std::map<uint16_t, uint16_t> pickup_results;
    // Item names by code; whether the furniture manager lives and its placement answer.
    std::map<uint16_t, std::string> item_names;
    int32_t furniture_present = 0;
    int32_t furniture_place_value = -1;
    // Furniture size classes by code (others -1).
    std::map<uint16_t, int32_t> furniture_sizes;
    // The player library's action condition.
    int32_t player_action_condition = 0;

    // Town services: the letter score and quality answered, town villager indexes and own items by
    // villager id, the day's event participants (front first), the random villager name, the days
    // event_weekday_day answers by (month, mode, weekday), and whether the mail calls succeed
    // (each sent letter is logged as "mail_send(player,number,present,paper,type)" and so on).
    int32_t letter_score = 0, letter_quality = 0;
    std::map<uint16_t, int32_t> villager_index;
    std::map<uint16_t, uint16_t> own_items;
    std::deque<uint16_t> participants;
    std::string random_name = "RIVAL   ";
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> weekday_days;
    int32_t mail_send_ok = 1, mail_house_ok = 1, mail_post_office_ok = 1;
    int32_t mail_sent = 0;
    int32_t event_flag_a_c_d = 0;

    static FakeNeighbours* active();
};

// The commands of a display list in execution order: branches (0xDE01) jump, calls (0xDE00)
// return at their end command, the outermost end command stops. Branch and call commands are
// listed too. Stops after `limit` commands.
std::vector<GfxCommand> walk_gfx(const GfxCommand* start, size_t limit = 200000);
inline uint8_t opcode(const GfxCommand& c) { return static_cast<uint8_t>(c.w0 >> 24); }

// The game's two data archives ("brakon_1st.arc" with resources 0 to 23, "brakon_2nd.arc" with
// 24 to 75) under the engine's 76 resource names, for a synthetic disc. Resources not given
// hold 32 bytes of their number.
struct ResourceArchives {
    orv::fixtures::Bytes first, second;
};
ResourceArchives resource_archives(const std::map<int, orv::fixtures::Bytes>& contents = {});

// A game state head bound to the graphics context, with the frame factor set.
class StateShell {
public:
    explicit StateShell(double frame_factor = 1.0);
    ~StateShell();
    void set_frame_factor(double factor);
    GameState* state() { return &state_; }

private:
    GameState state_{};
};

// Runs a game state over caller-given storage: started by its init through game_ct, one frame
// of its main procedure over fresh lists at a time, destroyed with game_dt.
class StateRunner {
public:
    ~StateRunner() { stop(); }
    void start(GameState* state, GameStateProc init);
    void stop();
    // One frame of the main procedure; false once the state has ended.
    bool frame();
    // Frames until the state ends (1-based), or -1 after the limit.
    int frames_until_end(int limit);
    GameState* state() { return state_; }

private:
    GameState* state_ = nullptr;
};

// The console clock stands still unless advanced; os_get_time follows it.
class FixedClock {
public:
    FixedClock();
    ~FixedClock();
    void advance_ns(int64_t ns);
    // Each read of the clock advances it by this much (0: still).
    void step_per_read(int64_t ns);
};

// random_float01 answers from the queue, then from the generator seeded here.
class ScriptedRandom {
public:
    explicit ScriptedRandom(uint32_t seed = 1);
    ~ScriptedRandom();
    void queue(std::initializer_list<float> values);
};

// Player p of the town: name, the town's name and id in the record's identity (player id 0xF000 + p)
// and the town record; the record is the owner of house p with an empty mailbox.
void make_town_player(int p, const char* name, const char* town = "ELMWOOD ", uint16_t town_id = 0x3001);

// A cleared common block with four empty player records and player 0 ("ALICE   " of "ELMWOOD ")
// the current town player.
void fresh_town(void);

// The game clock on its own time, standing still at t (rtc_now answers t).
void set_game_now(const RtcDateTime& t);

// Writes native values into the common block's save area by stored offset.
class CommonBlockBuilder {
public:
    explicit CommonBlockBuilder(uint32_t base = 0) : base_(base) {}
    CommonBlockBuilder& u8(uint32_t offset, uint8_t v);
    CommonBlockBuilder& u16(uint32_t offset, uint16_t v);
    CommonBlockBuilder& u32(uint32_t offset, uint32_t v);
    CommonBlockBuilder& bytes(uint32_t offset, const void* data, uint32_t n);
    uint8_t* at(uint32_t offset);

private:
    uint32_t base_;
};

// The same within one player's record (player 0 to 3).
inline CommonBlockBuilder player_record(int player) { return CommonBlockBuilder(0x20 + player * 0x2440); }

// A date-time record from its fields in reading order.
inline RtcDateTime rtc_at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int weekday = 0) {
    return RtcDateTime{static_cast<uint8_t>(second), static_cast<uint8_t>(minute),  static_cast<uint8_t>(hour),
                       static_cast<uint8_t>(day),    static_cast<uint8_t>(weekday), static_cast<uint8_t>(month),
                       static_cast<uint16_t>(year)};
}

// A field for the camera and the view: columns by rows of 640-unit blocks at the origin, a field
// id, camera extents, and per-unit attributes and ground heights (0 where not set). Installed
// into the camera's field calls while it lives.
class ScriptedField {
public:
    ScriptedField(int columns = 7, int rows = 10);
    ~ScriptedField();
    ScriptedField(const ScriptedField&) = delete;
    ScriptedField& operator=(const ScriptedField&) = delete;
    uint16_t id = 0;
    float extent_x = 640.0f, extent_z = 640.0f;
    int columns, rows;
    // Grid cells (column + 7 * row) with kind flags, for the landmark search.
    std::map<int, uint32_t> kind_flags;
    void set_unit(int ux, int uz, uint32_t attr, float height) { units[{ux, uz}] = {attr, height}; }
    std::map<std::pair<int, int>, std::pair<uint32_t, float>> units;

    static ScriptedField* active();
};

// A play state for the view, camera and skeleton tests: bound to the graphics context with its
// lists set up, its view and camera built, a player actor in the player list, the matrix stack
// over slots of its own. It is the running play state while it lives.
class PlayShell {
public:
    explicit PlayShell(double frame_factor = 1.0);
    ~PlayShell();
    PlayShell(const PlayShell&) = delete;
    PlayShell& operator=(const PlayShell&) = delete;
    PlayState* play() { return play_.get(); }
    Camera& camera() { return play_->camera; }
    Actor* player() { return &player_; }
    // The player's world position, and its eye that many units above.
    void place_player(float x, float y, float z, float eye_height = 0.0f);
    void remove_player();
    void set_frame_factor(double factor);
    // Fresh display lists for a new frame.
    void new_frame();

private:
    struct Free {
        void operator()(PlayState* p) const;
    };
    std::unique_ptr<PlayState, Free> play_;
    Actor player_{};
    Matrix4f stack_[kMatrixStackDepth]{};
};

// The debug text printer opened on a list of its own whose printed characters are recorded as
// "column,row,rgba:text" lines (rgba in hex, one line per position printed at) instead of drawn.
class RecordingPrinter {
    gfxprint printer_{}; // first member: the writer handed to record()
    GfxCommand list_[64]{};
    int32_t last_x_ = -1, last_y_ = -1;
    static void* record(CompatWriter* writer, const char* text, uint32_t length);

public:
    RecordingPrinter();
    gfxprint* get() { return &printer_; }
    std::vector<std::string> lines;
};

// A small field in the field-make formats, made by test code: block type rows, model records,
// item layouts (put into data resource 0, "fgdata.bin", or 24 as big-endian 518-byte records)
// and the scene table. Installs itself as the field's game data while it lives and builds the
// game arena field make allocates from.
class FieldFixture {
public:
    explicit FieldFixture(FakeNeighbours& fakes);
    ~FieldFixture();
    FieldFixture(const FieldFixture&) = delete;
    FieldFixture& operator=(const FieldFixture&) = delete;

    // A model record whose 256 attribute words are all `attr`; returns the model number.
    uint16_t model(uint16_t number, uint32_t attr = 0);
    FieldModelRecord* model_record(uint16_t number);
    // A type row (model, layout, kind); returns its row number.
    uint16_t row(uint16_t model, uint16_t layout, uint8_t kind);
    // The items (and four trailing bytes) of a layout.
    void layout(uint16_t number, const std::vector<std::pair<int, uint16_t>>& units, std::array<uint8_t, 4> tail = {});
    // A scene's record with its shape from the scene table and every block number `fill`.
    FieldSceneRecord& scene(int32_t number, uint16_t fill);
    // The town's 70 stored block numbers all `fill`, with the cells given.
    void town(uint16_t fill, const std::vector<std::pair<int, uint16_t>>& cells = {});
    // Writes the layout resources and installs the data; then builds the field of the scene
    // (header scene set) with field_make. Returns the built field or null.
    field_info* make(int32_t scene, PlayState* play = nullptr);
    void install();

    FieldGameData data{};
    std::vector<FieldTypeRow> rows;
    std::vector<FieldModelRecord> models;
    std::map<uint16_t, std::pair<std::array<uint16_t, 256>, std::array<uint8_t, 4>>> layouts;
    FieldSceneRecord scenes[kFieldScenes]{};

private:
    FakeNeighbours& fakes_;
    std::vector<uint8_t> arena_;
};

// The graph context and the frame loop's globals back to their start values, debug registers
// cleared, the display mode off, the title at its first visit with no demo played yet.
void reset_game_core();

} // namespace orv::game_test
