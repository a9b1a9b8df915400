/*
 * Declares the pointer object, its viewport input and the snapshot the game reads. Event callbacks
 * and setters change the private pending fields, and update publishes them into state_, so readers
 * of game_state see values that change once per frame. init registers the input layer, and
 * shutdown undoes it.
 */
#pragma once
// The game's mouse pointer in the game's own 320x240 screen coordinates.

#include <cstdint>
#include <memory>

#include "console/input/action_map.h"
#include "console/input/binding.h"
#include "console/input/event.h"

// A forward declaration is enough for the pointer parameter below and spares users of this header
// the SDL include.
union SDL_Event;

namespace hmts {

// Window sizes are in the units of mouse events and pixel sizes in framebuffer pixels; the two
// differ on scaled displays. The zero defaults make map_position reject the viewport until sizes
// are set.
struct GamePointerViewport {
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
    std::int32_t pixel_width = 0;
    std::int32_t pixel_height = 0;
    std::int32_t render_width = 0;
    std::int32_t render_height = 0;
    float widescreen_factor = 1.0f;
};

enum GamePointerMode : std::uint32_t {
    PointerModeNone = 0,
    PointerModeMouse = 1,
    PointerModePad = 2,
    PointerModeKeyboard = 3
};

// Read by the game by address: fourteen 32-bit words in this order.
struct GamePointerState {
    std::uint32_t frame = 0;
    float x = -1.0f;
    float y = -1.0f;
    std::uint32_t held = 0;
    std::uint32_t pressed = 0;
    float wheel_x = 0.0f;
    float wheel_y = 0.0f;
    std::int32_t wheel_steps = 0;
    std::uint32_t inside = 0;
    std::uint32_t motion = 0;
    std::uint32_t activity = 0;
    std::uint32_t recent = 0;
    std::uint32_t was_reset = 0;
    std::uint32_t mode = 0;
};
// 14 words of 4 bytes. Guards the size but not the order, so swapping two fields would pass
// unnoticed.
static_assert(sizeof(GamePointerState) == 56);

class GamePointer {
public:
    static GamePointer& instance();
    ~GamePointer();

    void init();
    // Removes the layer and returns to the initial values; a second call does nothing.
    void shutdown();
    void set_active(bool active);
    void set_viewport(const GamePointerViewport& viewport);
    void update(std::uint32_t frame, std::uint64_t now_ns);
    void read_bindings();
    // Takes effect at the next update, which chooses keyboard mode; a reset before then drops it.
    void note_keyboard_use() { keyboard_used_ = true; }
    void reset();
    void map_position(float window_x, float window_y);
    // Points into this object, so the address stays the same while the contents change with
    // update.
    const GamePointerState* game_state() const { return &state_; }

    std::uint64_t layer() const { return layer_; }
    bool active() const { return active_; }
    const GamePointerViewport& viewport() const { return viewport_; }

    static std::int32_t on_event(const vantor::input::Event* event, void* user_data);
    static std::int32_t cursor_wish(void* user_data);

private:
    GamePointer() = default;
    void handle(const vantor::input::Event& event);
    void clear();

    std::uint64_t layer_ = 0;
    GamePointerViewport viewport_{};
    GamePointerState state_{};
    vantor::input::ActionMap actions_;
    std::shared_ptr<const vantor::binding::BindingSet> bindings_;
    std::uint32_t c_stick_bits_ = 0;
    std::uint32_t bound_buttons_ = 0;
    std::uint32_t held_buttons_ = 0;
    std::uint32_t clicked_buttons_ = 0;
    // Buttons kept from the game until they are released or freshly pressed inside the picture.
    std::uint32_t suppressed_buttons_ = 0;
    float x_ = -1.0f;
    float y_ = -1.0f;
    float wheel_x_ = 0.0f;
    float wheel_y_ = 0.0f;
    // Part of a wheel step not yet reported, carried from one update to the next.
    float wheel_remainder_ = 0.0f;
    // Stick position from which movement is measured when deciding whether the pad takes over from
    // the mouse.
    float stick_ref_x_ = 0.0f;
    float stick_ref_y_ = 0.0f;
    std::uint64_t last_activity_ns_ = 0;
    std::int32_t mode_ = PointerModeNone;
    bool active_ = false;
    bool inside_ = false;
    bool motion_pending_ = false;
    bool activity_pending_ = false;
    bool keyboard_used_ = false;
    bool pad_pressed_ = false;
    bool was_reset_ = false;
    bool updated_once_ = false;
    bool initialised_ = false;
    vantor::input::ActionMatch match_; // reused between events
};

} // namespace hmts

void pc_game_pointer_update(std::uint32_t frame);
void pc_game_pointer_update_viewport();
void pc_game_pointer_window_event(const SDL_Event* event);
