// The keyboard window over the menu runtime's fake: a text buffer, scripted editor events and
// the pointer.
#pragma once

#include "game/m_keyboard.h"
#include "menu_window_fixture.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace orv::game_test {

inline constexpr uint16_t kHoldA = 0x8000, kHoldB = 0x4000, kHoldZ = 0x2000, kHoldStart = 0x1000;
inline constexpr uint16_t kHoldUp = 0x0800, kHoldDown = 0x0400, kHoldLeft = 0x0200, kHoldRight = 0x0100;
inline constexpr uint16_t kHoldY = 0x0080, kHoldX = 0x0040, kHoldL = 0x0020, kHoldR = 0x0010;

class KeyboardTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        saved_ = keyboard_editor_bridge;
        active_ = this;
        keyboard_editor_bridge.notify = [](int open, int multi) {
            active_->editor_log.push_back("notify(" + std::to_string(open) + "," + std::to_string(multi) + ")");
        };
        keyboard_editor_bridge.take_events = [](uint32_t* out, int n) -> int {
            if (n < 1 || active_->events.empty()) return 0;
            out[0] = active_->events.front().first;
            out[1] = active_->events.front().second;
            active_->events.pop_front();
            return 1;
        };
        keyboard_editor_bridge.set_area = [](float, float, float) {};
        buffer.assign(1024, ' ');
    }
    void TearDown() override {
        keyboard_editor_bridge = saved_;
        active_ = nullptr;
        MenuWindowTest::TearDown();
    }
    // Opens the keyboard over no window (its slide ends at once) on the buffer holding the text.
    void open(int32_t use, int32_t capacity, const std::string& initial, int32_t width) {
        buffer.assign(1024, ' ');
        std::memcpy(buffer.data(), initial.data(), initial.size());
        menu.open(kSubmenuKeyboard, use, capacity, buffer.data(), width);
        keyboard_ct(&menu.manager);
        frame();
    }
    keyboard_state* k() { return submenu_keyboard(&menu.manager); }
    submenu_window_state* w() { return menu.window(kSubmenuKeyboard); }
    std::string text(size_t n = 64) const { return std::string(buffer.begin(), buffer.begin() + n); }
    // A quad of four display vertices (x, y first) spanning the box from (x, y) up to w by h.
    static void quad(uint8_t* q, int16_t x, int16_t y, int16_t w, int16_t h) {
        const int16_t xs[4] = {x, static_cast<int16_t>(x + w), x, static_cast<int16_t>(x + w)};
        const int16_t ys[4] = {static_cast<int16_t>(y + h), static_cast<int16_t>(y + h), y, y};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(q + 16 * i, &xs[i], 2);
            std::memcpy(q + 16 * i + 2, &ys[i], 2);
        }
    }
    // The pointer at (x, y) of the keyboard's frame (centre origin, y up) while it rests.
    void pointer_at(float x, float y) {
        fakes.pointer.recent = 1;
        fakes.pointer.inside = 1;
        fakes.pointer.pressed = 0;
        fakes.pointer.x = x + 160.0f;
        fakes.pointer.y = 120.0f - y;
    }
    void pointer_press(uint32_t bits) { fakes.pointer.pressed = bits; }
    // The frames (counted from the press) on which holding B deleted a character.
    std::vector<int> deletions(int frames) {
        std::vector<int> out;
        for (int f = 0; f < frames; ++f) {
            const int16_t before = k()->length;
            frame(f == 0 ? kHoldB : 0, kHoldB);
            if (k()->length < before) out.push_back(f);
        }
        return out;
    }

    std::vector<uint8_t> buffer;
    std::deque<std::pair<uint32_t, uint32_t>> events;
    std::vector<std::string> editor_log;

private:
    KeyboardEditorBridge saved_{};
    static inline KeyboardTest* active_ = nullptr;
};

} // namespace orv::game_test
