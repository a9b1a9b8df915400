// FreeType font faces, glyph atlases and text measurement/geometry.
#pragma once

#include "console/rmlui/engine/render_manager.h"
#include "console/rmlui/engine/style_sheet_specification.h"

namespace Rml::font {

struct FontMetrics {
    float size = 0;
    float ascent = 0;
    float descent = 0; // positive, below the baseline
    float line_spacing = 0;
    float underline_position = 0;
    float underline_thickness = 1;
    float x_height = 0;
};

// A font file's bytes and what keeps them alive (a buffer, or a mapping of the file).
struct FaceBytes {
    Span<const byte> bytes;
    SharedPtr<const void> owner;
};
bool LoadFace(FaceBytes data, const String& family_override, Style::FontStyle style, Style::FontWeight weight,
              bool fallback, int face_index);
// Handle of the face set closest to the request at the given pixel size; 0 when no face is loaded.
FontFaceHandle GetFontFaceHandle(const String& family, Style::FontStyle style, Style::FontWeight weight, int size);
const FontMetrics& GetMetrics(FontFaceHandle handle);
float GetStringWidth(FontFaceHandle handle, const String& text, float letter_spacing = 0);
// Appends glyph quads for the text with its baseline starting at position; one mesh per atlas
// page (meshes grows as needed). Returns the advance.
float GenerateString(FontFaceHandle handle, const String& text, Vector2f position, ColourbPremultiplied colour,
                     Vector<Mesh>& meshes, float letter_spacing = 0);
// Texture of an atlas page, created or refreshed through the given render manager.
Texture GetPageTexture(RenderManager& manager, int page);
int GetNumPages();
// Texture coordinate of an opaque white texel on every atlas page (for underlines and the like).
Vector2f WhiteTexel();
// Drops every face, size and atlas (at shutdown).
void ReleaseAll();
// Drops the textures of the atlas pages (their pixels stay and are uploaded again on use).
void ReleaseTextures();
bool HasFaces();

} // namespace Rml::font
