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
