// The talk words a demo's start procedure gives the demo manager, and the bytes of a window
// colour in the order the message window reads them.
#pragma once

#include "game/m_demo.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

struct Actor;
struct PlayState;

namespace orv::game_test {

using TalkWords = std::map<std::string, int32_t>;
using WindowRgba = std::array<uint8_t, 4>;

// Runs a talk's start procedure and gives the last value of each word it set.
inline TalkWords talk_words_of(void (*start)(Actor*, PlayState*), Actor* actor, PlayState* play) {
    static TalkWords words;
    words.clear();
    demo_talk_observer = [](const char* name, int32_t value) { words[name] = value; };
    start(actor, play);
    demo_talk_observer = nullptr;
    return words;
}

// The colour word's bytes in memory: red, green, blue and alpha as the window reads them.
inline WindowRgba window_colour_bytes(int32_t word) {
    WindowRgba bytes{};
    std::memcpy(bytes.data(), &word, bytes.size());
    return bytes;
}

// The window colour a talk's words set.
inline WindowRgba talk_window_rgba(const TalkWords& words) {
    const auto it = words.find("demo_set_talk_window_colour");
    return it != words.end() ? window_colour_bytes(it->second) : WindowRgba{};
}

} // namespace orv::game_test
