// The letter addressing window (window kind 13): the address book in up to three columns (the
// town's other players, then the villagers who know the player in two columns of 8), from which
// the player chooses the addressee of the letter being written.
#pragma once

#include <cstdint>

#include "game/mail_letter.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

struct submenu_manager;
struct PlayState;
struct TwoEndArena;

inline constexpr int32_t kAddressColumns = 3;
inline constexpr int32_t kAddressRows = 8;
inline constexpr uint32_t kAddressEntryBytes = kMailPersonBytes + 1; // a person and its kind byte
// The most vertices a column's box or shadow list may load.
inline constexpr int32_t kAddressQuadVertices = 8;

enum AddressMode : uint8_t {
    kAddressEmpty = 0,
    kAddressWaiting = 1,
    kAddressChoosing = 2,
    kAddressSlide = 3,
    kAddressSettle = 4,
};

struct letter_addressing_record {
    uint8_t column_mask;
    uint8_t column_count;
    uint8_t mode;
    uint8_t column;
    // The column before; during a column slide, the column being brought in.
    uint8_t previous_column;
    uint8_t cursor;
    uint8_t special;
    // Read and cleared by the keyboard window, which then performs one line-down step.
    uint8_t jump;
    uint8_t entries[kAddressColumns];
    float slide_offset, slide_speed;
    float offsets[kAddressColumns];
    float targets[kAddressColumns];
    uint8_t people[kAddressColumns][kAddressRows][kAddressEntryBytes];
    // Each column's box and shadow vertices: the lists' own, copied at opening with their lower
    // edges moved for the column's entries (counts 0 when a list gives none to copy).
    GfxVertex box[kAddressColumns][kAddressQuadVertices];
    GfxVertex shadow[kAddressColumns][kAddressQuadVertices];
    uint8_t box_count, shadow_count;
    // The drawing kept as a display list while the keyboard window is open on top (else null).
    const GfxCommand* kept_list;
};

// The special addressee: 1 when the current player qualifies for it, with its person and kind
// byte filled. Its test and its person are never described: the town's least form, which nobody
// passes.
extern int32_t (*letter_special_addressee)(uint8_t* entry);

void address_window_construct(submenu_manager* manager);
void address_window_destruct(submenu_manager* manager);
void address_window_set(submenu_manager* manager);
void address_window_move(submenu_manager* manager);
void address_window_draw(submenu_manager* manager, PlayState* play);

void address_book_build(submenu_manager* manager);
// Copies the box and shadow vertices for each present column and moves their lower edges down
// by its entries beyond the first.
void address_columns_lay_out(letter_addressing_record* book);
// Draws a box or shadow list of the window's assets with a column's own vertices in place of
// the ones it loads (the list as it is when it gives none).
void address_draw_quad(TwoEndArena* list, const char* name, const GfxVertex* vertices, uint8_t count);
// The x offsets of the three columns for a current column (those of absent columns too).
void address_column_offsets(const letter_addressing_record* book, int32_t current, float offsets[3]);
