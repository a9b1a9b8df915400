// The scene shapes as the scene table gives them: field id, columns and rows of a scene. Kept
// apart from the field make so that the fixture tool's synthetic world lays its scenes out alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

inline constexpr int kFieldScenes = 52;

inline bool field_scene_shape(int32_t scene, uint16_t* id, uint8_t* columns, uint8_t* rows) {
    static constexpr int8_t kInteriors[] = {9, 12, 14, 17, 18, 23, 24, 25, 29, 31, 35, 36, 37, 38, 39, 46, 50, 51};
    if (scene < 0 || scene >= kFieldScenes) return false;
    *id = 0;
    *columns = *rows = 1;
    const auto size = [&](uint8_t c, uint8_t r) {
        *columns = c;
        *rows = r;
    };
    switch (scene) {
    case 0: size(4, 2); return true;
    case 1:
    case 2:
    case 5: size(5, 6); return true;
    case 3: size(4, 3); return true;
    case 7: size(7, 10); return true;
    case 8: size(2, 2); return true;
    case 26:
    case 30: size(3, 3); return true;
    case 32:
    case 33: size(7, 8); return true;
    case 6:
    case 48: *id = 0x4000; return true;
    case 13: *id = 0x4001; return true;
    case 15: *id = 0x5000; return true;
    case 16: *id = 0x5001; return true;
    case 49: *id = 0x5003; return true;
    case 19:
    case 27:
    case 28:
    case 34: *id = 0x5002; return true;
    case 20:
    case 21:
    case 22:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 47: *id = 0x6000; return true;
    default: break;
    }
    for (size_t i = 0; i < std::size(kInteriors); i++)
        if (kInteriors[i] == scene) *id = static_cast<uint16_t>(0x3001 + i);
    return true;
}
