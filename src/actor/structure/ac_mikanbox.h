// The orange crate (profile 172, item 0x5842): an event structure that stands during the evening
// show and publishes the show's procedures (steps, dance, pages of text, the show timer with its
// guest, the owned songs), and draws the closing notice board over the picture.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct GraphContext;

inline constexpr int16_t kMikanboxProfile = 172;
inline constexpr uint16_t kMikanboxItem = 0x5842;
inline constexpr uint16_t kMikanboxMarker = 0xF11C;
inline constexpr int16_t kMikanboxPalette = 88;
inline constexpr uint16_t kPerformerName = 0xD05D;
inline constexpr uint16_t kShowGuestName = 0xD06B;
inline constexpr int kSongCount = 52;
inline constexpr uint16_t kFirstSongItem = 0x2A00;
inline constexpr int kFirstPageString = 1915;
inline constexpr int kLastPageString = 2046;
inline constexpr int kPageLines = 10;
inline constexpr int kPageLineChars = 25;

// The show record: the 44-byte area of event slot (71, 10), shared with the performer.
struct show_record {
    uint16_t light_value;
    uint16_t flags; // 0x8000 cleared at a show's start, 0x4000 a page is shown, 0x2000 the guest came
    uint8_t word[16];
    uint8_t running;
    uint8_t notice_alpha;
    uint8_t rest[22];
};
static_assert(sizeof(show_record) == 44);
inline constexpr uint16_t kShowPageShown = 0x4000;
inline constexpr uint16_t kShowGuestCame = 0x2000;
// Null while the slot is not open.
show_record* show_record_get(void);

struct mikanbox_service_table {
    void (*load_page)(uint8_t page);
    void (*draw_page)(PlayState* play, int32_t page_timer, uint8_t page);
    void (*run_step)(Actor* performer, PlayState* play, int32_t step);
    int32_t (*dance)(Actor* performer);
    int32_t (*song_state_is)(int16_t value);
    uint8_t (*song_number)(Actor* performer);
    void (*show_timer)(Actor* performer, PlayState* play);
    int32_t (*face_front)(Actor* performer);
    void (*insert_song_name)(int32_t slot, uint8_t song);
    void (*insert_stored_word)(void);
    int32_t (*pick_new_song)(void);
    void (*mark_song_owned)(uint32_t song);
};
extern mikanbox_service_table mikanbox_services;

enum : int32_t {
    kShowStepNone,
    kShowStepStart,
    kShowStepSong,
    kShowStepFirstPage,
    kShowStepNextPage,
    kShowStepSongEnd,
    kShowStepEnd,
    kShowSteps
};

extern const ActorProfile mikanbox_profile;
void mikanbox_ct(Actor* actor, PlayState* play);
void mikanbox_dt(Actor* actor, PlayState* play);
void mikanbox_first_move(Actor* actor, PlayState* play);
void mikanbox_draw(Actor* actor, PlayState* play);

// The page tables: first lines of pages 0-16 and the 32 lines drawn smaller.
extern const uint8_t mikanbox_page_first_line[17];
extern const uint8_t mikanbox_small_lines[32];
// The closing notice's lists (game data): the caption quad and the board.
extern const GfxCommand* mikanbox_notice_lists[2];
inline constexpr int kNoticeCaption = 0, kNoticeBoard = 1;
void mikanbox_data_tables(void);
// The loaded page (10 lines of 25 characters).
extern uint8_t mikanbox_page_buffer[kPageLines][kPageLineChars];
// A page's opacity at its timer; the number of lines of a page and the y of its line j.
uint8_t mikanbox_page_alpha(int32_t timer);
int32_t mikanbox_page_lines(uint8_t page);
float mikanbox_page_line_y(uint8_t page, int32_t j);
bool mikanbox_line_is_small(int32_t line);
// The draw filter of the show: 0 for the player, the performer, the crate and the guest (and
// profiles 33 and 55); others lose their in-view flag and are not drawn (1).
int32_t mikanbox_show_filter(Actor* actor, PlayState* play);
int32_t mikanbox_count_unowned(void);
