#pragma once
// The table of open SDL gamepads, device rumble and the machine's own motion sensors.

#include <cstdint>
#include <string>

struct SDL_Gamepad;
struct SDL_Sensor;

namespace vantor::input::gamepad {

// USB ids of the console's own controller adapter.
inline constexpr std::uint16_t kConsoleAdapterVendor = 0x057E;
inline constexpr std::uint16_t kConsoleAdapterProduct = 0x0337;
// A device that presents itself as a gamepad but is none; it is refused.
inline constexpr std::uint16_t kRefusedVendor = 0x05AC;
inline constexpr std::uint16_t kRefusedProduct = 0x0003;

struct GamepadRecord {
    SDL_Gamepad* handle = nullptr;
    bool is_console_adapter = false;
    std::int32_t instance_id = 0;
    bool has_rumble = true;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::uint16_t rumble_low = 0x7FFF;
    std::uint16_t rumble_high = 0x7FFF;
    bool force_device_rumble = false;
    std::uint8_t led_red = 255;
    std::uint8_t led_green = 255;
    std::uint8_t led_blue = 255;
    bool led_dirty = true;
    bool has_rgb_led = false;
};

// Called after a gamepad was added or removed and before each port lookup.
extern void (*change_hook)();

void init();
void shutdown();
std::int32_t added(std::int32_t instance_id);
void removed(std::int32_t instance_id);
GamepadRecord* find(std::int32_t port);
std::int32_t instance_for_port(std::int32_t port);
std::int32_t player_index(std::int32_t instance_id);
void set_player_index(std::int32_t instance_id, std::int32_t index);
void rumble(std::int32_t instance_id, std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms);
bool has_rumble(std::int32_t instance_id);
std::string name(std::int32_t instance_id);
bool is_console_adapter(std::int32_t instance_id);
std::size_t count();
GamepadRecord* record(std::int32_t instance_id);

void device_rumble(std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms);
bool has_device_rumble();
void set_device_rumble_intensity(std::uint16_t low, std::uint16_t high);
void device_rumble_intensity(std::uint16_t* low, std::uint16_t* high);

} // namespace vantor::input::gamepad

namespace vantor::input::sensors {

SDL_Sensor* available(std::int32_t sdl_type);
bool read_accelerometer(float* out, std::int32_t count);
bool read_gyroscope(float* out, std::int32_t count);
bool has_accelerometer();
bool has_gyroscope();
void rotate_to_display(float* values, std::int32_t count);
// Quarter-turn correction between the display's natural and current orientation (0..3).
void rotate_quarters(float* values, std::int32_t count, int quarters);
void close_all();

} // namespace vantor::input::sensors
