// Least forms of the demo manager's talk set-up words until the demo manager lands.
#include "game/later_parts.h"

void (*later_demo_talk_hook)(const char* name, int32_t value) = nullptr;

namespace {
void report(const char* name, int32_t value) {
    if (later_demo_talk_hook != nullptr) later_demo_talk_hook(name, value);
}
} // namespace

int32_t demo_set_talk_message(int32_t number) {
    report("demo_set_talk_message", number);
    return 0;
}
void demo_set_talk_voiced(int32_t value) { report("demo_set_talk_voiced", value); }
void demo_set_talker_ready(void) { report("demo_set_talker_ready", 0); }
void demo_set_talk_window_colour(const uint32_t* colour) {
    report("demo_set_talk_window_colour", colour != nullptr ? static_cast<int32_t>(*colour) : 0);
}
int32_t demo_set_talk_camera(int32_t mode) {
    report("demo_set_talk_camera", mode);
    return mode & 255;
}

int32_t m_player_net_catch_message(int32_t) { return 0; }
int32_t m_player_fish_catch_message(int32_t) { return 0; }
