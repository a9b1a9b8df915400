/*
 * Rasterises glyphs with FreeType into shared atlas pages and turns text into textured quads.
 * LoadFace stores font data; GetFontFaceHandle picks the best face for a family list and opens it
 * at a pixel size, and the handle is the address of that sized face. Measuring and drawing walk
 * the text through the same routine, which rasterises each glyph on first use. GenerateString
 * sorts quads into one mesh per atlas page, and GetPageTexture supplies the matching texture, so
 * ask for it after generating in order to include new glyphs. Everything lives in a single Engine,
 * and ReleaseAll invalidates all handles.
 */
#include "console/rmlui/engine/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "console/rmlui/engine/log.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml::font {

namespace {

constexpr int kPageSize = 512;

struct Face {
    // FreeType reads from these bytes for as long as a face is opened on them, so they must
    // outlive the SizedFace objects made from this entry.
    FaceBytes data;
    String family; // lower case
    Style::FontStyle style;
    Style::FontWeight weight;
    bool fallback;
    int face_index;
};

struct Glyph {
    float advance = 0;
    Vector2f bearing; // left, top
    Vector2i size;
    // Stays -1 for a glyph with nothing to draw, such as a space; its advance still counts.
    int page = -1;
    Vector2i atlas;
};

struct Page {
    // Texel (0, 0) is opaque white; glyphs start at (1, 1).
    Vector<byte> pixels = [] {
        Vector<byte> p(size_t(kPageSize) * kPageSize * 4, 0);
        p[0] = p[1] = p[2] = p[3] = 255;
        return p;
    }();
    // Glyphs are packed in rows: shelf_y is the top of the current row, shelf_h its tallest glyph
    // so far, and cursor_x the used width.
    int shelf_y = 0, shelf_h = 0, cursor_x = 0;
    // Incremented for each glyph written; a mismatch with texture_version means that the texture
    // lacks recent glyphs.
    int version = 0;
    Texture texture;
    RenderManager* texture_owner = nullptr;
    int texture_version = -1;
};

struct SizedFace;
// Owns all font state. SizedFace refers to faces by index, which works because faces are appended
// or else cleared together with the sized ones.
struct Engine {
    FT_Library library = nullptr;
    Vector<Face> faces;
    // Held by pointer so that growing the vector does not move a SizedFace; handles and fallback
    // lists store its address.
    Vector<UniquePtr<SizedFace>> sized;
    Vector<UniquePtr<Page>> pages;
    ~Engine();
};

struct SizedFace {
    int face = 0;
    int size = 0;
    FT_Face ft = nullptr;
    FontMetrics metrics;
    UnorderedMap<Character, Glyph> glyphs;
    Vector<SizedFace*> fallbacks; // filled lazily
    bool fallbacks_ready = false;
    ~SizedFace() {
        if (ft) FT_Done_Face(ft);
    }
};

Engine::~Engine() {
    // The FreeType faces must be closed before the library is, because FT_Done_FreeType destroys
    // the faces still open and FT_Done_Face would then run on freed ones.
    sized.clear();
    if (library) FT_Done_FreeType(library);
}

Engine& E() {
    static Engine engine;
    return engine;
}

bool EnsureLibrary() {
    if (E().library) return true;
    if (FT_Init_FreeType(&E().library) != 0) {
        Log::Message(Log::LT_ERROR, "FreeType could not be initialised.");
        // Leaves the pointer null so that the next call tries again.
        E().library = nullptr;
        return false;
    }
    return true;
}

// Returns the open face for this pair, creating it on first use, or null when FreeType cannot open
// it. Two sizes of one face are two entries with separate glyph caches.
SizedFace* GetSized(int face, int size) {
    for (auto& s : E().sized)
        if (s->face == face && s->size == size) return s.get();
    const Face& f = E().faces[size_t(face)];
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(E().library, f.data.bytes.data(), FT_Long(f.data.bytes.size()), f.face_index, &ft) != 0)
        return nullptr;
    // Width 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(ft, 0, FT_UInt(size));
    auto s = MakeUnique<SizedFace>();
    s->face = face;
    s->size = size;
    s->ft = ft;
    const auto& m = ft->size->metrics;
    s->metrics.size = float(size);
    // FreeType gives these metrics in 1/64 pixel, so 960 means 15 pixels. Its descender is
    // negative below the baseline, and the sign is flipped to store a positive descent.
    s->metrics.ascent = float(m.ascender) / 64.f;
    s->metrics.descent = -float(m.descender) / 64.f;
    s->metrics.line_spacing = float(m.height) / 64.f;
    if (ft->units_per_EM) {
        // y_scale is a 16.16 factor from font units to 1/64 pixel, so both divisions are needed to
        // get pixels per unit. At 16 pixels with 2048 units per em it is 32768, giving 32768 /
        // 65536 / 64 = 0.0078125; a thickness of 100 units becomes 0.78 and is raised to 1.
        const float scale = float(m.y_scale) / 65536.f / 64.f;
        s->metrics.underline_position = -float(ft->underline_position) * scale;
        s->metrics.underline_thickness = std::max(1.f, float(ft->underline_thickness) * scale);
    }
    if (FT_Load_Char(ft, 'x', FT_LOAD_DEFAULT) == 0) s->metrics.x_height = float(ft->glyph->metrics.height) / 64.f;
    E().sized.push_back(std::move(s));
    return E().sized.back().get();
}

// Reserves a w by h area on the newest page, or on a new page if it does not fit; older pages are
// not revisited. Returns false for glyphs larger than 510 in either direction, which could not
// keep a free texel on each side.
bool PlaceInAtlas(int w, int h, int& page_index, Vector2i& pos) {
    if (w > kPageSize - 2 || h > kPageSize - 2) return false;
    auto try_page = [&](Page& p) {
        // Starts a new row below the tallest glyph of the current one. On a fresh page a 10x12
        // glyph goes to (1, 1) and the next to (12, 1); the row after that has shelf_y 13 and
        // places glyphs at y 14. Neighbours are thus one blank texel apart, which keeps filtering
        // from mixing them.
        if (p.cursor_x + w + 1 > kPageSize) {
            p.shelf_y += p.shelf_h + 1;
            p.shelf_h = 0;
            p.cursor_x = 0;
        }
        if (p.shelf_y + h + 1 > kPageSize) return false;
        pos = {p.cursor_x + 1, p.shelf_y + 1};
        p.cursor_x += w + 1;
        p.shelf_h = std::max(p.shelf_h, h);
        return true;
    };
    if (!E().pages.empty() && try_page(*E().pages.back())) {
        page_index = int(E().pages.size()) - 1;
        return true;
    }
    E().pages.push_back(MakeUnique<Page>());
    page_index = int(E().pages.size()) - 1;
    // Succeeds on an empty page, because the size check above limits both sides to 510.
    return try_page(*E().pages.back());
}

// Returns the cached glyph or rasterises it now. Null means that the face lacks the character,
// which sends FindGlyph on to the fallbacks. A glyph that fails to load or fit is cached without a
// page instead, so it counts as found and is not retried.
const Glyph* LoadGlyph(SizedFace& s, Character c) {
    if (auto it = s.glyphs.find(c); it != s.glyphs.end()) return &it->second;
    const FT_UInt index = FT_Get_Char_Index(s.ft, FT_ULong(c));
    if (index == 0) return nullptr;
    Glyph g;
    if (FT_Load_Glyph(s.ft, index, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(s.ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = s.ft->glyph;
        g.advance = float(slot->advance.x) / 64.f;
        g.bearing = {float(slot->bitmap_left), float(slot->bitmap_top)};
        g.size = {int(slot->bitmap.width), int(slot->bitmap.rows)};
        if (g.size.x > 0 && g.size.y > 0 && PlaceInAtlas(g.size.x, g.size.y, g.page, g.atlas)) {
            Page& p = *E().pages[size_t(g.page)];
            for (int y = 0; y < g.size.y; ++y)
                for (int x = 0; x < g.size.x; ++x) {
                    // Rows are pitch bytes apart, which can be more than the glyph width because
                    // of padding.
                    const byte a = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
                    byte* px = &p.pixels[(size_t(g.atlas.y + y) * kPageSize + size_t(g.atlas.x + x)) * 4];
                    px[0] = px[1] = px[2] = px[3] = a; // premultiplied white
                }
            ++p.version;
        } else {
            g.page = -1;
        }
    }
    return &s.glyphs.emplace(c, g).first->second;
}

// The glyph for a character from the face or, failing that, from the fallback faces.
const Glyph* FindGlyph(SizedFace& s, Character c) {
    if (const Glyph* g = LoadGlyph(s, c)) return g;
    // Built once per sized face and reset by LoadFace. Fallbacks are opened at the same pixel
    // size, and the face itself is skipped because it was already tried.
    if (!s.fallbacks_ready) {
        for (size_t i = 0; i < E().faces.size(); ++i)
            if (E().faces[i].fallback && int(i) != s.face)
                if (SizedFace* f = GetSized(int(i), s.size)) s.fallbacks.push_back(f);
        s.fallbacks_ready = true;
    }
    // Calls LoadGlyph rather than FindGlyph, so fallbacks do not consult fallbacks of their own
    // and cannot loop.
    for (SizedFace* f : s.fallbacks)
        if (const Glyph* g = LoadGlyph(*f, c)) return g;
    return nullptr;
}

// The helpers in the unnamed namespaces do not lock; they rely on the calling function to hold
// this mutex.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}

} // namespace

// Opens the face once to validate it and read its properties, then closes it; GetSized reopens it
// for each size. The style argument applies only together with a family override, while the weight
// argument applies unless it is Auto.
bool LoadFace(FaceBytes data, const String& family_override, Style::FontStyle style, Style::FontWeight weight,
              bool fallback, int face_index) {
    std::lock_guard lock(Mutex());
    if (data.bytes.empty() || !EnsureLibrary()) return false;
    FT_Face ft = nullptr;
    if (FT_New_Memory_Face(E().library, data.bytes.data(), FT_Long(data.bytes.size()), face_index, &ft) != 0) {
        Log::Message(Log::LT_ERROR, "Font face could not be loaded (not a font file).");
        return false;
    }
    // A compressed font (WOFF, WOFF2) is unpacked by FreeType each time a face is opened on it:
    // keep the unpacked bytes instead, so that opening it for each size does not unpack again.
    if (ft->stream && ft->stream->base && ft->stream->size > 0 && ft->stream->base != data.bytes.data()) {
        // The copy has to be made while ft is open, since FT_Done_Face releases the unpacked
        // stream.
        auto unpacked = MakeShared<Vector<byte>>(ft->stream->base, ft->stream->base + ft->stream->size);
        data = {Span<const byte>(*unpacked), unpacked};
    }
    Face f;
    f.data = std::move(data);
    f.family = StringUtilities::ToLower(family_override.empty() ? String(ft->family_name ? ft->family_name : "")
                                                                : family_override);
    f.style = family_override.empty()
                  ? ((ft->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::FontStyle::Italic : Style::FontStyle::Normal)
                  : style;
    if (weight == Style::FontWeight::Auto)
        weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? Style::FontWeight::Bold : Style::FontWeight::Normal;
    f.weight = weight;
    f.fallback = fallback;
    f.face_index = face_index;
    FT_Done_Face(ft);
    E().faces.push_back(std::move(f));
    // The new face may be a fallback, so lists built earlier are discarded and rebuilt on the next
    // missing character.
    for (auto& s : E().sized) s->fallbacks_ready = false, s->fallbacks.clear();
    return true;
}

bool HasFaces() {
    std::lock_guard lock(Mutex());
    return !E().faces.empty();
}

// Returns 0 when no face is loaded, the size is not positive or the chosen face cannot be opened.
// Families are tried in list order, and the first one with any loaded face wins, however poor its
// style or weight match.
FontFaceHandle GetFontFaceHandle(const String& family_list, Style::FontStyle style, Style::FontWeight weight,
                                 int size) {
    std::lock_guard lock(Mutex());
    if (E().faces.empty() || size <= 0) return 0;
    StringList families;
    StringUtilities::ExpandString(families, StringUtilities::ToLower(family_list), ',');
    int best = -1;
    for (String fam : families) {
        // Strips the quotes around a name: 'arial' with quotes has 7 characters, and 5 are kept
        // from index 1.
        if (fam.size() >= 2 && (fam[0] == '"' || fam[0] == '\'')) fam = fam.substr(1, fam.size() - 2);
        int best_score = 1 << 30;
        for (size_t i = 0; i < E().faces.size(); ++i) {
            const Face& f = E().faces[i];
            if (f.family != fam) continue;
            // A wrong style costs 10000, so a face of the right style with a weight 300 off (score
            // 300) beats one of the wrong style with the exact weight. On a tie the face loaded
            // first stays.
            const int score =
                (f.style == style ? 0 : 10000) +
                std::abs(int(f.weight) - int(weight == Style::FontWeight::Auto ? Style::FontWeight::Normal : weight));
            if (score < best_score) {
                best_score = score;
                best = int(i);
            }
        }
        if (best >= 0) break;
    }
    if (best < 0) {
        // Unknown family: the first face that is not only a fallback.
        for (size_t i = 0; i < E().faces.size() && best < 0; ++i)
            if (!E().faces[i].fallback) best = int(i);
        if (best < 0) best = 0;
    }
    // Sizes above 512 are served by the 512 pixel face.
    return reinterpret_cast<FontFaceHandle>(GetSized(best, std::min(size, 512)));
}

// The reference points into the sized face, so it must not be used after ReleaseAll. Handle 0
// gives default metrics.
const FontMetrics& GetMetrics(FontFaceHandle handle) {
    static const FontMetrics kEmpty;
    return handle ? reinterpret_cast<SizedFace*>(handle)->metrics : kEmpty;
}

namespace {
// Calls visit(glyph, pen x) for each character of the text (missing ones as U+FFFD when the
// faces have it) and returns the advance.
template <typename Visit>
float WalkGlyphs(SizedFace& s, const String& text, float letter_spacing, Visit&& visit) {
    float x = 0;
    size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        const Character c = StringUtilities::DecodeUTF8(text, i);
        const Glyph* g = FindGlyph(s, c);
        if (!g) g = FindGlyph(s, Character(0xFFFD));
        // Spacing goes between characters, not before the first or after the last. Three glyphs of
        // advance 10 with spacing 2 get pens 0, 12 and 24 and a total of 34. A character without
        // any glyph still adds its spacing.
        if (!first) x += letter_spacing;
        first = false;
        if (!g) continue;
        visit(*g, x);
        x += g->advance;
    }
    return x;
}
} // namespace

// Uses the same walk as GenerateString, so the measured width equals the advance returned when
// drawing.
float GetStringWidth(FontFaceHandle handle, const String& text, float letter_spacing) {
    std::lock_guard lock(Mutex());
    if (!handle) return 0;
    return WalkGlyphs(*reinterpret_cast<SizedFace*>(handle), text, letter_spacing, [](const Glyph&, float) {});
}

float GenerateString(FontFaceHandle handle, const String& text, Vector2f position, ColourbPremultiplied colour,
                     Vector<Mesh>& meshes, float letter_spacing) {
    std::lock_guard lock(Mutex());
    if (!handle) return 0;
    return WalkGlyphs(*reinterpret_cast<SizedFace*>(handle), text, letter_spacing, [&](const Glyph& g, float pen) {
        // Nothing to draw, but WalkGlyphs still adds the advance.
        if (g.page < 0) return;
        // The mesh index is the atlas page, so a text whose glyphs lie on several pages fills
        // several meshes, and some entries may stay empty.
        if (meshes.size() <= size_t(g.page)) meshes.resize(size_t(g.page) + 1);
        const float inv = 1.f / kPageSize;
        const float x = position.x + pen;
        MeshUtilities::GenerateQuad(
            meshes[size_t(g.page)], {std::round(x + g.bearing.x), std::round(position.y - g.bearing.y)},
            Vector2f(float(g.size.x), float(g.size.y)), colour, {g.atlas.x * inv, g.atlas.y * inv},
            {(g.atlas.x + g.size.x) * inv, (g.atlas.y + g.size.y) * inv});
    });
}

Texture GetPageTexture(RenderManager& manager, int page) {
    std::lock_guard lock(Mutex());
    if (page < 0 || size_t(page) >= E().pages.size()) return {};
    Page& p = *E().pages[size_t(page)];
    // One texture per page is remembered, for the last manager that asked; a different manager
    // causes a new one to be made from the stored pixels.
    if (p.texture_owner != &manager || !p.texture) {
        p.texture = manager.MakeTexture(p.pixels, {kPageSize, kPageSize});
        p.texture_owner = &manager;
        p.texture_version = p.version;
    } else if (p.texture_version != p.version) {
        manager.UpdateTexture(p.texture, p.pixels, {kPageSize, kPageSize});
        p.texture_version = p.version;
    }
    return p.texture;
}

// Centre of the opaque texel (0, 0), so that solid shapes can be drawn with a glyph page bound.
Vector2f WhiteTexel() { return {0.5f / kPageSize, 0.5f / kPageSize}; }

int GetNumPages() {
    std::lock_guard lock(Mutex());
    return int(E().pages.size());
}

// Pixels and glyph positions are kept, so the next GetPageTexture call recreates the textures
// without rasterising again.
void ReleaseTextures() {
    std::lock_guard lock(Mutex());
    for (auto& p : E().pages) {
        p->texture = {};
        p->texture_owner = nullptr;
    }
}

void ReleaseAll() {
    std::lock_guard lock(Mutex());
    // Sized faces go first because their FreeType faces still read the bytes owned by the entries
    // in faces. The library stays open, so LoadFace can be used again afterwards.
    E().sized.clear();
    E().pages.clear();
    E().faces.clear();
}

} // namespace Rml::font
