// The label tag's texts and the sizing of tags.
#pragma once

#include <cstdint>

#include "game/m_item_tag.h"

// Fills the label of a letter, a delivery, a category, a page tab or a design; 0 hides it.
int32_t item_tag_compose_label_real(submenu_manager* manager, item_tag* tag, const uint8_t* letter, uint16_t item,
                                    uint32_t condition);
// A plain item's one line ("Present" when wrapped, a design umbrella's design name, else the
// item's name), sized and hung.
void item_tag_plain_label(item_tag* tag, uint16_t item, uint32_t condition);
// Sizes a tag of a shape (0 one-line label, 1 three-line label, 2 menu) for a text width and
// height (below 0: as wide).
void item_tag_shape_size(item_tag* tag, int32_t shape, float width, float height);
// The glyph width of a line's trimmed text, colour codes skipped.
int32_t item_tag_text_width(const uint8_t* line, int32_t n);
// A menu's text width (its widest entry, or the question above it) and height (16 a line).
void item_tag_menu_size(int32_t menu, float* width, float* height);
// Places a menu tag: the first while the label is hidden hangs from the cell with a pointer; the
// first beside a visible label; the follow-ups beside the menu below (anchored at its entry).
void item_tag_place_at_cell(item_tag* tag);
void item_tag_place_beside_label(item_tag* tag, const item_tag* label);
void item_tag_place_beside_menu(item_tag* tag);
