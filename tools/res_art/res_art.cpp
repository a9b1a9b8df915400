// Draws the interface pictures of res/: "logos/windows.png", a wordmark-free emblem of four
// rounded panes, and "backgrounds/scrolling_texture.png", a tile of soft leaves on a plain
// ground that repeats seamlessly. Usage: orv-res-art RES_FOLDER
#include "fixtures/png_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::PngFile;

struct Rgba {
    float r, g, b, a;
};

// Paints c over one RGBA pixel whose colour is not premultiplied by alpha. At alpha 0.5 over a
// fully transparent pixel, out_a is 0.5 and the division by it restores the full source colour,
// stored with alpha 128.
void blend(Bytes& pixels, uint32_t width, uint32_t x, uint32_t y, Rgba c) {
    uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    const float out_a = a + p[3] / 255.0f * (1 - a);
    auto mix = [&](uint8_t dst, float src) {
        // Both layers are fully transparent here, so this avoids dividing by zero.
        if (out_a <= 0) return uint8_t(0);
        const float v = (src * a + dst / 255.0f * (p[3] / 255.0f) * (1 - a)) / out_a;
        return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    p[0] = mix(p[0], c.r);
    p[1] = mix(p[1], c.g);
    p[2] = mix(p[2], c.b);
    // Alpha must be written last, because mix reads the old p[3] for each colour channel.
    p[3] = uint8_t(std::lround(out_a * 255));
}

// Coverage of a rounded rectangle at a pixel centre, with a one-pixel soft edge.
float rounded_rect(float x, float y, float left, float top, float w, float h, float radius) {
    // (cx, cy) is the nearest point of the rectangle shrunk by radius on every side; the distance
    // to it minus radius is negative inside the shape and positive outside.
    const float cx = std::clamp(x, left + radius, left + w - radius);
    const float cy = std::clamp(y, top + radius, top + h - radius);
    const float d = std::hypot(x - cx, y - cy) - radius;
    // With left 80 and radius 10, a pixel centre at x = 80.5 halfway down has d = -0.5 and
    // coverage 1, while 79.5 has d = 0.5 and coverage 0. Only the curved corners get partial
    // values.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Creates missing parent folders first; if the file can't be opened, the stream stays failed and
// the result is false.
bool save(const std::filesystem::path& path, const PngFile& file) {
    std::filesystem::create_directories(path.parent_path());
    const Bytes bytes = orv::fixtures::write_png(file);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

PngFile logo() {
    PngFile f;
    f.width = 256;
    f.height = 128;
    // Starts fully transparent, so the area around the panes stays see-through.
    f.pixels.assign(std::size_t(f.width) * f.height * 4, 0);
    const Rgba panes[] = {
        {0.37f, 0.60f, 0.21f, 1}, {0.95f, 0.76f, 0.31f, 1}, {0.18f, 0.47f, 0.71f, 1}, {0.76f, 0.39f, 0.10f, 1}};
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            for (int i = 0; i < 4; ++i) {
                // i % 2 picks the column and i / 2 the row. Panes are 46 wide at a step of 50,
                // leaving gaps of 4: columns span 80 to 126 and 130 to 176.
                const float left = 80 + (i % 2) * 50, top = 14 + (i / 2) * 50;
                const float cover = rounded_rect(px, py, left, top, 46, 46, 10);
                if (cover > 0) blend(f.pixels, f.width, x, y, {panes[i].r, panes[i].g, panes[i].b, cover});
            }
        }
    return f;
}

PngFile tile() {
    PngFile f;
    f.width = 512;
    f.height = 512;
    f.pixels.assign(std::size_t(f.width) * f.height * 4, 0);
    // The opaque ground has to be laid before the leaves, which then blend into it and keep alpha
    // at 255.
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) blend(f.pixels, f.width, x, y, {0.91f, 0.87f, 0.80f, 1});
    // Leaves at fixed spots; each is drawn at its wrapped copies too, so the tile repeats.
    struct Leaf {
        float x, y, size, angle;
    } const leaves[] = {
        {24, 30, 14, 0.6f}, {88, 20, 10, -0.4f}, {64, 76, 16, 1.2f}, {112, 100, 12, 0.1f}, {20, 104, 9, -1.0f}};
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            for (const Leaf& leaf : leaves)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Offset from the leaf's centre to the pixel's centre; 512 must match the
                        // tile's width and height for the copies to line up across edges.
                        const float u = x + 0.5f - (leaf.x + dx * 512.0f), v = y + 0.5f - (leaf.y + dy * 512.0f);
                        const float c = std::cos(leaf.angle), s = std::sin(leaf.angle);
                        // Rotates the offset into the leaf's own axes and scales it, so the
                        // ellipse's edge lies at d = 1; its width is 0.45 of its length.
                        const float a = (u * c + v * s) / leaf.size, b = (-u * s + v * c) / (leaf.size * 0.45f);
                        const float d = a * a + b * b;
                        if (d < 1)
                            blend(f.pixels, f.width, x, y, {0.55f, 0.68f, 0.42f, std::clamp((1 - d) * 4, 0.0f, 0.8f)});
                    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-res-art RES_FOLDER\n");
        return 2;
    }
    const std::filesystem::path res = argv[1];
    // If the logo can't be saved, the tile is neither drawn nor written.
    const bool ok =
        save(res / "logos" / "windows.png", logo()) && save(res / "backgrounds" / "scrolling_texture.png", tile());
    return ok ? 0 : 1;
}
