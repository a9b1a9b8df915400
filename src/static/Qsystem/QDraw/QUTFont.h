// Bitmap fonts: the abstract font with colours and string drawing, and the font read from one
// resource in memory (INF1 metrics, WID1 widths, GLY1 glyph pages, MAP1 code maps).
#pragma once

#include <cstdint>

#include "console/gx/api_state.h"

class QKRHeap;

struct QUTCharWidth {
    uint8_t left; // offset of the glyph in its cell
    uint8_t width;
};

class QUTFont {
public:
    QUTFont();
    virtual ~QUTFont() = default;

    virtual void apply_gx_state_tinted(GXColor a, GXColor b);
    virtual void apply_gx_state() = 0;
    virtual float render_glyph(float x, float y, float w, float h, int32_t code, bool proportional) = 0;
    virtual int32_t leading() const = 0;
    virtual int32_t ascent() const = 0;
    virtual int32_t descent() const = 0;
    virtual int32_t height() const = 0;
    virtual int32_t width() const = 0;
    virtual void char_width(int32_t code, QUTCharWidth* out) const = 0;
    virtual int32_t glyph_box_width() const { return width(); }
    virtual int32_t glyph_box_height() const { return height(); }
    virtual int32_t font_kind() const = 0;
    virtual const void* resource() const = 0;
    virtual bool two_byte_lead(int32_t byte) const = 0;

    void set_color(GXColor color);
    void set_gradient(GXColor top, GXColor bottom);
    void set_fixed_width(bool fixed, int32_t width);

    // Draws `length` bytes of `text` (a negative length: up to the terminating zero); returns
    // the drawn width.
    float draw_string(float x, float y, float w, float h, const char* text, int32_t length, bool proportional);
    float draw_string(int32_t x, int32_t y, const char* text, int32_t length, bool proportional);
    float draw_string(int32_t x, int32_t y, const char* text, bool proportional);
    float draw_text(float x, float y, float w, float h, const char* text, bool proportional);

    bool valid() const { return valid_ != 0; }

protected:
    uint8_t valid_ = 0;
    uint8_t fixed_ = 0;
    int32_t fixed_width_ = 0;
    GXColor colors_[4]; // top left, top right, bottom left, bottom right
};

class QUTResFont : public QUTFont {
public:
    QUTResFont();
    // `capacity` bounds the resource further than its header's size word (the buffer's size).
    QUTResFont(const void* resource, QKRHeap* heap, uint32_t capacity = UINT32_MAX);
    ~QUTResFont() override;
    QUTResFont(const QUTResFont&) = delete;
    QUTResFont& operator=(const QUTResFont&) = delete;

    bool initialise(const void* resource, QKRHeap* heap, uint32_t capacity = UINT32_MAX);

    void apply_gx_state_tinted(GXColor a, GXColor b) override;
    void apply_gx_state() override;
    float render_glyph(float x, float y, float w, float h, int32_t code, bool proportional) override;
    int32_t leading() const override;
    int32_t ascent() const override;
    int32_t descent() const override;
    int32_t height() const override { return ascent() + descent(); }
    int32_t width() const override;
    void char_width(int32_t code, QUTCharWidth* out) const override;
    int32_t glyph_box_width() const override;
    int32_t glyph_box_height() const override;
    int32_t font_kind() const override;
    const void* resource() const override { return resource_; }
    bool two_byte_lead(int32_t byte) const override;
    virtual void load_glyph_page(int32_t glyph, uint32_t map);
    virtual void index_blocks();

    int32_t glyph_number(int32_t code) const;

    int32_t cell_x() const { return cell_x_; }
    int32_t cell_y() const { return cell_y_; }
    int32_t current_page() const { return page_; }
    const GXTextureObject& texture() const { return texture_; }

private:
    void reset(bool release_table);
    uint16_t default_glyph() const;
    const uint8_t* map_for(int32_t code) const;

    int32_t cell_x_ = 0, cell_y_ = 0;
    GXTextureObject texture_{};
    bool texture_loaded_ = false;
    int32_t page_ = -1;
    uint16_t block_ = 0;
    const uint8_t* resource_ = nullptr;
    const uint8_t* resource_end_ = nullptr;
    const uint8_t* info_ = nullptr;
    QKRHeap* heap_ = nullptr;
    const uint8_t** table_ = nullptr;
    const uint8_t** widths_ = nullptr;
    const uint8_t** glyphs_ = nullptr;
    const uint8_t** maps_ = nullptr;
    uint16_t width_count_ = 0, glyph_count_ = 0, map_count_ = 0;
    uint16_t lowest_first_code_ = 0xFFFF;
    bool (*lead_byte_)(int32_t) = nullptr;
};

inline constexpr uint32_t kSystemFontSize = 16736;
inline constexpr uint32_t kSystemFontOffset = 688736;
extern uint8_t system_font_buffer[kSystemFontSize];

// Converts a big-endian font resource to host order in place.
void font_resource_swap(void* resource, uint32_t size);
// Reads the system font from the main program image and converts it (an asset pass step).
void system_font_load();
