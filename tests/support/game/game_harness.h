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
#include "game/service_tables.h"
#include "game/svc_assets.h"
#include "game/svc_engine.h"
#include "game/m_message.h"
#include "game/svc_messages.h"
#include "static/gamemath/matrix.h"
#include "port/input/game_pointer.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_player.h"
#include "game/m_player_neighbours.h"
#include "game/svc_player.h"
#include "actor/npc/npc_data.h"
#include "static/debug/gfxprint.h"
#include "fixtures/byte_writer.h"
#include "fixtures/message_archives.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct npc_actor;

namespace orv::game_test {

// The calls the fakes saw, in order, as "name" or "name(args)".
class CallLog {
public:
    void add(std::string call) {
        if (recording) calls_.push_back(std::move(call));
    }
    // Off: calls are not kept (a benchmark that counts the program's heap allocations).
    bool recording = true;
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
    // The work buffer handed to Vx_Init and its bytes at that moment.
    const uint8_t* sound_work = nullptr;
    std::vector<uint8_t> sound_work_bytes;
    // Vx_StartupDone's answers, front first; 1 once empty.
    std::deque<int32_t> startup_done;
    // Answers of Vx_AllPlayersIdle, Vx_AllSlotsIdle (the object sounds are quiet) and
    // Vx_MusicPlayersIdle.
    int32_t all_players_idle = 0, all_slots_idle = 0, music_players_idle = 0;
    // bootscreen_frame's answers, front first; 0 once empty.
    std::deque<int32_t> bootscreen_frames;
    // The exception pad's reads {pressed, held}, front first; -1 (no report) once empty.
    std::deque<std::pair<uint32_t, uint32_t>> exception_pad;
    uint32_t memory_size = 0x01000000;
    BootFixupTables fixups{};
    std::vector<FaultClientCall> fault_clients;
    // Called from the menu table's per-frame gauge draw with the running state (once per frame).
    std::function<void(GameState*)> on_frame;
    // Called from the menu table's submenu draw with the play state (what an open menu draws).
    std::function<void(PlayState*)> on_submenu_draw;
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
    // Whether a disc image is open.
    int32_t disc_ready = 1;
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
    // The player library's action condition and its net-or-rod test.
    int32_t player_action_condition = 0;
    int32_t player_tool_action = 0;
    // Cut-scenes: whether one of a type runs for an actor (answer of demo_is_running) and the
    // answer to requests (logged as "demo_queue_request(type)"); units (block x, z, unit x, z)
    // where no villager may stand; the free spot npc_find_free_spot answers (none when unset).
    int32_t demo_running = 0;
    // When not empty: only cut-scenes of these types run (demo_running is then not asked).
    std::set<int32_t> demo_running_types;
    int32_t demo_request_answer = 1;
    // The last request's actor and start procedure (a test runs the start itself).
    Actor* demo_actor = nullptr;
    void (*demo_start)(Actor*, PlayState*) = nullptr;
    std::set<std::array<int32_t, 4>> blocked_units;
    std::optional<std::pair<int32_t, int32_t>> free_spot;
    // The event manager's change word, the player's clock-display byte and the item it faces.
    uint32_t event_change = 0;
    int32_t clock_display_state = 0;
    uint16_t shown_item = 0;
    int32_t hud_ready = 1;
    // The town services' event calls: the event flags set (by number), the players whose flag of
    // group 0 or 2 is set, the special day (month * 256 + day) and the special period's kind byte.
    std::set<uint32_t> event_flag_numbers;
    std::set<int32_t> players_flag_a_or_c;
    int32_t special_day = 0, special_period_kind = 0;
    // Answer of the villagers' letter check; make_npc's answer (its calls are logged as
    // "make_npc(name,mode,column,row,ux,uz)").
    int32_t npc_takes_letter = 0;
    int32_t make_npc_result = 1;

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
    // Object sounds by owner: Vx_ObjectSoundLevel's answers (-1 for others), Vx_ObjectSoundState's
    // (255 for others); Vx_SourceTrackedStart answers 1 (a new chirp) for the owners listed.
    std::map<const void*, float> object_sound_levels;
    std::map<const void*, uint8_t> object_sound_states;
    std::set<const void*> new_chirps;

    static FakeNeighbours* active();
};

// The commands of a display list in execution order: branches (0xDE01) jump, calls (0xDE00)
// return at their end command, the outermost end command stops. Branch and call commands are
// listed too. Stops after `limit` commands.
std::vector<GfxCommand> walk_gfx(const GfxCommand* start, size_t limit = 200000);
inline uint8_t opcode(const GfxCommand& c) { return static_cast<uint8_t>(c.w0 >> 24); }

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

// The game clock's debug speed-up started as a tester starts it on the second pad: at debug level
// 2, A turns the debug clock on and each of `presses` presses of R (at most 4) raises the speed,
// one clock step per press. Afterwards the debug level, the running state, the clock module's
// switches, the debug line and the frame-skip register are as before while the clock goes on
// stepping at the reached speed.
void clock_debug_speed_up(int presses = 1);

// random_float01 answers from the queue, then from the generator seeded here.
class ScriptedRandom {
public:
    explicit ScriptedRandom(uint32_t seed = 1);
    ~ScriptedRandom();
    void queue(std::initializer_list<float> values);
    // The value n times.
    void queue_repeat(float value, int n);
    // Drops the values still queued.
    void clear();
};

// Villager records for the villager-life modules: over the fakes it installs the record rules (an
// id clear, the empty test, kinds by villager number from `kinds` or else the number mod 6, the
// memory search by person and a travelling record) and the villager-life entries of the message
// table; the farewell letters go to `farewell_answers` (front first; delivered once empty) and are
// logged as "farewell(id,player)". The town is fresh_town()'s with player 0 current and no
// villagers (count byte 0, no travel-ready villager, no move dates).
class VillagerTown {
public:
    explicit VillagerTown(FakeNeighbours& fakes);
    ~VillagerTown();
    VillagerTown(const VillagerTown&) = delete;
    VillagerTown& operator=(const VillagerTown&) = delete;
    std::map<int, int> kinds;
    uint8_t travel[0x988] = {};
    std::deque<int32_t> farewell_answers;
    int kind_of(int n) const;
    // Villager n moves into slot s (record filled, kind byte from kind_of, id byte set, count byte
    // raised), with its home
    // at (column, row, unit x, door row) when given.
    uint8_t* put(int slot, int n, int column = 255, int row = 255, int unit_x = 255, int door_row = 255);
    // The villager of slot s remembers town player p (the next empty memory).
    void remember(int slot, int p);
    static VillagerTown* active();

private:
    FakeNeighbours& fakes_;
    VillagerTown* previous_; // a town made inside another's life hands the rules back to it
};

// Player p of the town: name, the town's name and id in the record's identity (player id 0xF000 + p)
// and the town record; the record is the owner of house p with an empty mailbox.
void make_town_player(int p, const char* name, const char* town = "ELMWOOD ", uint16_t town_id = 0x3001);
// The island resident's house layout as the only one: `villager`'s, with the four pieces 0x1000,
// 0x1104, 0x1208 and 0x130C at units 10, 20, 30 and 40.
void set_island_layout_of(uint16_t villager);
// A memory of town player `player` in the island record's first free memory slot, with its island
// furniture mask and activity word; null when every slot is taken.
uint8_t* remember_on_island(int player, uint16_t furniture = 0, uint32_t activity = 0);
// A draw that random_below(n) turns into k.
float pick(int k, int n);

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
// The saved town's item block at a column and row (both from 1), and one unit of it.
inline uint16_t* town_block(int column, int row) { return common_data.save.town_items[(row - 1) * 5 + column - 1]; }
inline uint16_t& town_unit(int column, int row, int x, int z) { return town_block(column, row)[z * 16 + x]; }
// A villager's record in the save.
inline uint8_t* villager_rec(int slot) { return common_data.save.villagers[slot]; }
// A point in a field unit: its centre moved by dx, dz, at height y.
inline Vec3f at_unit(int ux, int uz, float dx = 0.0f, float dz = 0.0f, float y = 0.0f) {
    return {static_cast<float>(ux * 40 + 20) + dx, y, static_cast<float>(uz * 40 + 20) + dz};
}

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

// A field built in memory for the collision tests: columns by rows of blocks at height level 0,
// every unit flat at height 0 with attribute 0 and no item until set. It is the current field
// (field_current) while it lives; the one before comes back afterwards.
class CollisionField {
public:
    explicit CollisionField(int columns = 2, int rows = 2, uint16_t id = 0);
    ~CollisionField();
    CollisionField(const CollisionField&) = delete;
    CollisionField& operator=(const CollisionField&) = delete;

    // A unit-attribute word from its attribute, centre and corner heights A to D (0-31) and split flag.
    static uint32_t word(uint32_t attribute, int centre, int a, int b, int c, int d, bool split = false);
    // The unit's word at field unit coordinates.
    uint32_t& at(int ux, int uz);
    // A flat unit: all five heights and the flat-height byte h.
    void flat(int ux, int uz, uint32_t attribute, int h);
    // The same over the rectangle of units [ux0, ux1] x [uz0, uz1].
    void flat_rect(int ux0, int uz0, int ux1, int uz1, uint32_t attribute, int h);
    void set_word(int ux, int uz, uint32_t w) { at(ux, uz) = w; }
    void set_flat_byte(int ux, int uz, uint8_t h);
    void item(int ux, int uz, uint16_t code);
    // The block's height level (base height level x 120), kind flags, or its absence.
    void level(int column, int row, int level);
    void kind_flags(int column, int row, uint32_t flags);
    void remove_block(int column, int row);
    // Gives every block a cleared unit flag bitmap (the buried-item marks), which it lacks otherwise.
    void unit_flags();
    // The near-block slots a scene configures (its slot count, requests reset): blocks round the
    // player are then kept in their slots, and the near-blocks-changed mark only follows a move
    // into other blocks. Without it every frame asks the blocks anew and reports them changed.
    void keep_near_blocks(uint8_t slots);
    field_block& block(int column, int row) { return blocks_[column + row * info_.columns]; }

private:
    field_info info_{};
    std::vector<field_block> blocks_;
    std::vector<std::array<uint16_t, 256>> items_;
    std::vector<std::array<uint16_t, 16>> flags_;
    field_info* previous_ = nullptr;
};

// A built town field over the stored town for the daily growth: 7 by 10 blocks with the town
// blocks at columns 1-5, rows 1-6, whose units carry ground class 4 (columns 1 and 2), 2
// (columns 3 and 4) or 0 (column 5), and the two island blocks at row 8, columns 1 and 2 (class
// 4). The scene is the town. Installed as the current field while it lives.
class GrowthTown {
public:
    GrowthTown();
    ~GrowthTown();
    GrowthTown(const GrowthTown&) = delete;
    GrowthTown& operator=(const GrowthTown&) = delete;
    static int ground_class_of_column(int column) { return column <= 2 ? 4 : (column <= 4 ? 2 : 0); }
    // The stored items of town block (column, row) and of island block b.
    static uint16_t* items(int column, int row);
    static uint16_t* island(int b);
    // Sets one unit's ground attribute (bits 26-31).
    void set_attr(int column, int row, int ux, int uz, uint32_t attribute);
    // Town block (column, row) becomes the drop-off block: its grid cell takes kind 0x10000 and the
    // built block holds the stored layout's items, as field make binds them.
    void drop_off_block(int column, int row);

private:
    field_info field_{};
    std::vector<field_block> blocks_;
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
    gfxprint printer_{};      // first member: the writer handed to record()
    GfxCommand list_[2048]{}; // room for the colour commands of long dumps
    int32_t last_x_ = -1, last_y_ = -1;
    static void* record(CompatWriter* writer, const char* text, uint32_t length);

public:
    RecordingPrinter();
    gfxprint* get() { return &printer_; }
    std::vector<std::string> lines;
};

// The text the debug printer wrote into a display list, read back from its glyph rectangles:
// the character and colour at each text cell of gfxprint_move_to_cell, shadows left out, later
// glyphs over earlier ones. Reads both the plain and the double-size glyphs.
class PrintedText {
public:
    PrintedText(const GfxCommand* begin, const GfxCommand* end);
    // The n characters from a cell along its row, a space where nothing is printed.
    std::string at(int column, int row, int n) const;
    // The colour (RGBA, red in the top byte) of the glyph at a cell, 0 where there is none.
    uint32_t colour(int column, int row) const;
    bool row_empty(int row) const;

private:
    std::map<std::pair<int, int>, std::pair<char, uint32_t>> cells_; // (row, column)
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

// Text archives and message text pieces (the fixtures' builders).
using orv::fixtures::msg_code;
using orv::fixtures::msg_newline;
using orv::fixtures::text_archive;
// The end code of a message.
inline const std::string kMsgEnd = msg_code(0);

// The scripted message window: the message, answer and string archives built from texts
// (data resources 25/26, 14/15 and 16/17 of the fakes), the real message window, strings and
// item names installed in the message table while it lives, and scripted choices: each queued
// answer is taken (the cursor put on it and A pressed) on the first frame the answer window is
// selecting.
class ScriptedMessages {
public:
    explicit ScriptedMessages(FakeNeighbours& fakes);
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    std::map<int, std::string> messages, answers, strings;
    std::deque<int> choices;
    // Month names "M1" to "M12" and day ordinals "1th" to "31th" among the strings.
    void add_date_names();
    // Builds the archives from the texts and runs the archives' start-up.
    void install();
    // One play frame: the pad's pressed and held buttons, a scripted choice, the window's frame.
    void frame(PlayState* play, uint16_t pressed = 0, uint16_t held = 0);
    // Frames until the window is closed again (or the limit), pressing A whenever it waits.
    int talk(PlayState* play, int limit = 2000);
    message_window* window();
    // The window shows the archive message and waits at a continue point with the answer chosen.
    void waits_at(int32_t message, int32_t answer = 0);
    // The typed part of the current page (codes left out).
    std::string page();
    // Strict: a text asked to load a number the script has no message for fails the test, once
    // per number (the numbers are kept in unscripted).
    void strict(bool on = true);
    std::vector<int> unscripted;

private:
    FakeNeighbours& fakes_;
    MessageServices saved_{};
    bool strict_ = false;
};

// The message window stopped at a continue code of `message` with `answer` chosen.
void message_waits_at_continue(int32_t message, int32_t answer = 0);

// A town player: record n (0-3) with a name, this town's name and id and a player id, made the
// current player when asked. Returns the record.
uint8_t* make_town_player(int n, const char* name, uint16_t player_id, bool current = false);
// Clears the common block and makes player n a freshly initialised current player.
uint8_t* use_fresh_player(int n);
// Every house mailbox and the four house owners empty.
void empty_houses();
// A cleared common block with the town "Harbour", no save time, empty houses under the default
// map and `players` town players ("Maren", "Ilka", "Cy", "Dee", ids 0xF001 on) each owning the
// house of its number unless told not to; player 0 is the current player.
void town_with_players(int players, bool own_houses = true);

// Synthetic goods lists by (kind, list type), installed while the fixture lives.
class GoodsFixture {
public:
    GoodsFixture();
    ~GoodsFixture();
    GoodsFixture(const GoodsFixture&) = delete;
    GoodsFixture& operator=(const GoodsFixture&) = delete;
    void list(int kind, int type, std::vector<uint16_t> codes);
    // n codes from first on by step.
    static std::vector<uint16_t> run(uint16_t first, int n, int step = 1);

private:
    std::map<std::pair<int, int>, std::vector<uint16_t>> lists_;
};

// n characters of a record's text field as a string.
inline std::string field_text(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), n); }

// The letter templates of a test: the single set's headers, bodies and footers and the composed
// set's five kinds (0 header, 1-3 body parts, 4 footer) by number, built into their data
// resources and installed by install(); a part without templates has no archive, so its
// templates are missing (a number past the last of an archive reads as empty).
struct LetterArchives {
    std::map<int, std::string> header, body, footer;
    std::map<int, std::string> composed[5];
    void install(FakeNeighbours& fakes) const;
};
// The message table's letter, mail and villager-record entries set to the real modules; the
// other fakes stay.
void use_real_letters();
// The real letter modules in a cleared town "Harbour " (id 0x3005) whose `players` players
// ("Maren", "Ilka", ... ids 0xF001 on) own the houses of their numbers, with no pending replies,
// an empty post office and villagers' records cleared; player 0 is current.
void letter_town(int players);

// Synthetic player animations over a two-joint body: every record holds constant keys and 20
// frames unless the list names another frame count; the player's animation table and both body
// skeletons point at them while the set lives.
struct PlayerAnimationSet {
    explicit PlayerAnimationSet(std::initializer_list<std::pair<int, int16_t>> frame_counts);
    ~PlayerAnimationSet();
    PlayerAnimationSet(const PlayerAnimationSet&) = delete;
    PlayerAnimationSet& operator=(const PlayerAnimationSet&) = delete;
    SkeletonJoint joints[2] = {{nullptr, 1, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 40, 0}};
    Skeleton skeleton{2, 0, joints};
    uint8_t flags[2] = {0, 0};
    AnimKey keys[1] = {{1, 0, 0}};
    int16_t counts[4] = {0, 0, 0, 0};
    int16_t constants[9] = {};
    KeyAnimation records[kPlayerAnimations];
};

// One frame of the player's facing ease toward a target at frame factor 1: 0.29289323 of the
// difference, at most 2500 and at least 50, never past the target.
int16_t player_facing_eased(int16_t from, int16_t to);

// A play state with the real player: a PlayerActor at the head of the player list, the player's
// table installed, and the player's neighbours and frame hooks recording into the fakes' log as
// "select_player", "resolve", "field_update_player_state", "sound_set_walk(kind,ratio)",
// "bgm_tool_state(group,value)", "effect_make(type)", "effect_kill(type)" and the hook names
// ("sun_fix_date", "camera_buttons", ...). Action procedures that tests replace in the tables are
// restored when it ends.
class PlayerShell {
public:
    // The game core reset and a fresh town whose player 0 is the current record.
    static void fresh_player_town();
    explicit PlayerShell(FakeNeighbours& fakes, double frame_factor = 1.0);
    ~PlayerShell();
    PlayerShell(const PlayerShell&) = delete;
    PlayerShell& operator=(const PlayerShell&) = delete;
    PlayState* play() { return shell_.play(); }
    PlayerActor* player() { return player_; }
    void construct();
    void move();
    void draw();
    void destruct();
    void remove_player() { shell_.remove_player(); }
    void set_frame_factor(double factor) { shell_.set_frame_factor(factor); }
    // The player ready for its actions without construction: both body animations over the set's
    // skeleton with no animation chosen yet, and the service table filled.
    void ready_for_actions(PlayerAnimationSet& anims);
    // The player's action condition (what moves the field's placement state on) answered by the
    // fakes' player_action_condition instead of the player's action, until the shell ends.
    void fake_action_condition();
    // The answer of the tool-kind hook (the kind every action shows).
    int32_t tool_kind = -1;
    // The answer of the knock hook.
    int32_t knock = 0;

private:
    FakeNeighbours& fakes_;
    PlayShell shell_;
    PlayerActor* player_ = nullptr;
    PlayerNeighbours saved_neighbours_{};
    PlayerFrameHooks saved_hooks_{};
    PlayerActionProc saved_setup_[kPlayerActions]{}, saved_main_[kPlayerActions]{}, saved_leave_[kPlayerActions]{};
    PlayerServices saved_services_{};
};

// A fresh town with a 2 x 2 collision field and a player ready for its actions on `anims`,
// standing at `pos` at the model's scale; its play state is the current game state.
struct PlayerFieldRig {
    std::unique_ptr<CollisionField> field;
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
    void start(FakeNeighbours& fakes, PlayerAnimationSet& anims, const Vec3f& pos);
};

// The graph context and the frame loop's globals back to their start values, debug registers
// cleared, the display mode off, the title at its first visit with no demo played yet.
void reset_game_core();

// The real demo manager and town events in the message table while it lives, over whatever the
// table held (the fakes of FakeNeighbours); the table comes back afterwards.
class RealDemoAndEvents {
public:
    RealDemoAndEvents();
    ~RealDemoAndEvents();
    RealDemoAndEvents(const RealDemoAndEvents&) = delete;
    RealDemoAndEvents& operator=(const RealDemoAndEvents&) = delete;

private:
    MessageServices saved_{};
};

// The hand-over service as a talk sees it, with the talker's side played at once: the table
// stands ready (state 2); a hand-over asked on the demo board (row 4, column 3: 2 the talker gives
// the item of row 5, column 0; 3 the talker takes) is taken off the board and runs for one frame
// (a giver set), ending the next. The items the talker gave are recorded in order.
class HandoverStand {
public:
    HandoverStand();
    ~HandoverStand();
    HandoverStand(const HandoverStand&) = delete;
    HandoverStand& operator=(const HandoverStand&) = delete;
    // The talker's frame (after the talk's control has moved).
    void frame();
    std::vector<uint16_t> given;

private:
    handover_service_table table_{};
    handover_service_table* saved_ = nullptr;
    Actor talker_{};
};

// The player library and the town as the demo manager and the town events see them (one at a
// time): the demo types' accept tests are logged as "can_request_for(type)" (refused ones too),
// "talk_hold(turn)", "after_talk(flag,value)", "enter_door(x,z,angle,kind,priority)" (x and z
// rounded) and "raise_16"; the answers are the members.
class EventNeighbourFakes {
public:
    EventNeighbourFakes();
    ~EventNeighbourFakes();
    EventNeighbourFakes(const EventNeighbourFakes&) = delete;
    EventNeighbourFakes& operator=(const EventNeighbourFakes&) = delete;

    CallLog log;
    // Demo types whose requests the player may not start now; every other one may.
    std::set<int32_t> refused_types;
    int32_t talk_hold_answer = 1;
    // The answer to the door entry requests (1 accepted).
    int32_t enter_door_answer = 1;
    Actor* door_actor = nullptr;
    // The player's held pointer: a request for another actor fails the held test.
    Actor* held_pointer = nullptr;
    int32_t can_be_controlled = 1;
    // The town: the exception state and the play state's scene-entry flag.
    int32_t exception_state = 0;
    int32_t scene_entry_flag = 1;
};
// The control actors' side of the pending scene exit in the common runtime data: what the event
// manager's move into an event place stores (the exit demo type 14 for event type 7 in the block
// of landmark kind 4, else 13; the return exit, the event type, the exit state, the ready byte
// cleared), refused while the demo manager blocks it; and the ready byte that another control
// actor sets when the resumable exit may leave.
bool pend_event_scene_exit(int32_t event_type, uint8_t exit_state, const void* exit_record, bool landmark_block);
void set_event_scene_exit_ready();

// Synthetic villager model data installed as the villagers' game data while it lives: a 26-joint
// skeleton (the root and its 25 children) whose joints call one small list, a character record for
// every villager and special id (voice = the record index, scale 0.009), 246 looping animations of
// 40 frames (the walk and run animations 0-4 with footsteps at frames 10 and 30), eye, mouth and
// body textures, and 16 clothing items 0x2400-0x240F in data resources 22 (texture bytes = item &
// 0xFF) and 9 (big-endian palettes, colour i of item k = 0x100 k + i).
class VillagerModels {
public:
    explicit VillagerModels(FakeNeighbours& fakes);
    ~VillagerModels();
    VillagerModels(const VillagerModels&) = delete;
    VillagerModels& operator=(const VillagerModels&) = delete;

    static constexpr int kJoints = 26;
    SkeletonJoint joints[kJoints]{};
    Skeleton skeleton{kJoints, 0, joints};
    GfxCommand joint_list[2]{};
    uint8_t anim_flags[kJoints] = {};
    AnimKey anim_keys[1] = {{1, 0, 0}};
    int16_t anim_counts[4] = {};
    int16_t anim_constants[3 + 3 * kJoints] = {};
    KeyAnimation animation{anim_flags, anim_keys, anim_counts, anim_constants, 0, 40};
    std::vector<NpcAnimation> animations;
    std::vector<NpcCharacterData> characters;
    uint8_t textures[18][32] = {};
    const int16_t foot_a[2] = {10, -1};
    const int16_t foot_b[2] = {30, -1};
};

// The villager framework over a town of VillagerTown's records: a collision field of columns by
// rows flat blocks (the current field), a play state with a player and the matrix stack, its
// object-bank region and collision list, the profiles of the villager controller and the town
// villagers, and the synthetic model data of VillagerModels. The real record binder is in the
// message table; effects, tools, insects and fish are recording tables logged into the fakes as
// "effect_make(type,value)", "effect_kill(type,argument)", "effect_kill_by_owner(id)",
// "make_tool(tool,state)". start() spawns the controller through the actor manager.
class VillagerWorld : public VillagerModels {
public:
    explicit VillagerWorld(FakeNeighbours& fakes, int columns = 3, int rows = 3);
    ~VillagerWorld();
    VillagerWorld(const VillagerWorld&) = delete;
    VillagerWorld& operator=(const VillagerWorld&) = delete;

    VillagerTown town;
    CollisionField field;
    PlayState* play() { return shell_.play(); }
    Actor* player() { return shell_.player(); }
    Actor* controller = nullptr;
    // The controller spawned as the scene's control actors are (profile 32).
    Actor* start();
    // The indoor controller (profile slot 34) spawned in a scene instead; the room's units of
    // block (0, 0) free (0xFFFF) but the listed cells (column, row of the walk grid, unit minus 1).
    Actor* start_room(int32_t scene, std::initializer_list<std::pair<int, int>> blocked = {});
    // make_npc asked each frame until the villager is made (a frame runs between asks); the actor
    // of that name id in the villager list, null when not made within the frames.
    Actor* make(uint16_t name_id, int record_index, int block_x, int block_z, int unit_x, int unit_z, int frames = 4);
    // Villager n (id 0xE000 + n) of record `slot` (clothing set unless -1) made at a unit of block
    // (1, 1), its first move done and shown (the controller is spawned first when none lives).
    npc_actor* shown(int slot, int n, int unit_x = 3, int unit_z = 3, int32_t clothing = -1);
    // shown()'s villager put at a point, facing 0 and standing still, with no schedule, action,
    // request or think set-up of its own (think flags 15).
    npc_actor* idle(float x, float z, int slot = 0, int n = 5);
    // One play frame: fresh lists and collision list, the actor move walk, then every villager's draw.
    void frame();
    // Fresh display lists and collision list only.
    void new_frame();
    void frames(int n) {
        for (int i = 0; i < n; i++) frame();
    }
    void set_frame_factor(double factor) { shell_.set_frame_factor(factor); }
    // The scene's end: every actor saved, then deleted.
    void end();
    // The villagers of the villager list, head first.
    std::vector<Actor*> villagers();
    // Every actor but the player deleted through the actor manager.
    void delete_actors();

    // The priority of each effect request, in order.
    std::vector<int32_t> effect_priorities;
    // The owner argument of every effect request, in order.
    std::vector<uint16_t> effect_arguments;

private:
    FakeNeighbours& fakes_;
    PlayShell shell_;
    std::vector<uint8_t> bank_region_;
    std::vector<uint8_t> arena_;
    MessageServices saved_messages_{};
    ServiceTablePointers saved_pointers_{};
};
} // namespace orv::game_test
