/*
 * Keeps a table of open SDL gamepads keyed by joystick instance id, and opens the machine's own
 * accelerometer and gyroscope on demand. init starts the SDL subsystems, added and removed
 * maintain the table and then call the change hook, and the other gamepad functions look up a
 * record and pass its handle to SDL. Each record owns one SDL reference to its gamepad, given back
 * in removed or shutdown. The sensor half caches two handles and turns their readings to match the
 * current display orientation; shutdown closes these too, before the subsystems quit.
 */
#include "console/input/gamepad.h"

#include <SDL3/SDL.h>
#include <absl/container/flat_hash_map.h>

#include <vector>

#include "console/input/host.h"

namespace vantor::input::gamepad {
namespace {

constexpr std::string_view kModule = "vantor::gamepad";
constexpr SDL_InitFlags kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR;

// The map is allocated once and never deleted, so no static destructor can take it away from code
// that runs late at exit.
absl::flat_hash_map<std::int32_t, GamepadRecord>& table() {
    static auto* records = new absl::flat_hash_map<std::int32_t, GamepadRecord>();
    return *records;
}

std::uint16_t g_device_rumble_low = 0x8000;
std::uint16_t g_device_rumble_high = 0x8000;

void call_hook() {
    if (change_hook) change_hook();
}

} // namespace

void (*change_hook)() = nullptr;

void init() {
    if (!SDL_Init(kSubsystems)) {
        host::log_fatal(kModule, fmt::format("Failed to initialize SDL subsystems: {}", SDL_GetError()));
    }
}

void shutdown() {
    for (const auto& [key, rec] : table()) {
        // Motors are stopped while the handles are still open. rumble only looks the key up, so
        // the table may be iterated around it.
        if (rec.has_rumble) rumble(key, 0, 0, 0);
    }
    sensors::close_all();
    // Close our own references before the subsystems go, and forget the handles: nothing may
    // reach a closed gamepad through the table afterwards.
    for (const auto& [key, rec] : table()) {
        if (rec.handle) SDL_CloseGamepad(rec.handle);
    }
    table().clear();
    SDL_QuitSubSystem(kSubsystems);
}

std::int32_t added(std::int32_t instance_id) {
    // A successful open takes a reference, so each way out below must either store the handle or
    // close it.
    SDL_Gamepad* handle = SDL_OpenGamepad(static_cast<SDL_JoystickID>(instance_id));
    if (!handle) return -1;
    const std::uint16_t vendor = SDL_GetGamepadVendor(handle);
    const std::uint16_t product = SDL_GetGamepadProduct(handle);
    if (vendor == kRefusedVendor && product == kRefusedProduct) {
        SDL_CloseGamepad(handle);
        return -1;
    }
    GamepadRecord rec;
    rec.handle = handle;
    rec.is_console_adapter = vendor == kConsoleAdapterVendor && product == kConsoleAdapterProduct;
    const SDL_PropertiesID props = SDL_GetGamepadProperties(handle);
    // The last argument is the answer when the property is missing: rumble is then assumed present
    // and an RGB light absent.
    rec.has_rumble = SDL_GetBooleanProperty(props, SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, true);
    rec.has_rgb_led = SDL_GetBooleanProperty(props, SDL_PROP_GAMEPAD_CAP_RGB_LED_BOOLEAN, false);
    rec.vendor_id = vendor;
    rec.product_id = product;
    const auto key = static_cast<std::int32_t>(SDL_GetJoystickID(SDL_GetGamepadJoystick(handle)));
    rec.instance_id = key;
    if (host::log_enabled(host::Info)) {
        const char* name = SDL_GetGamepadName(handle);
        host::log_at(host::Info, kModule, "Added controller '{}' (instance {}, vid {:04x}, pid {:04x}, type {})",
                     name ? name : "unknown", static_cast<std::uint32_t>(key), vendor, product,
                     static_cast<int>(SDL_GetGamepadType(handle)));
    }
    auto [it, inserted] = table().try_emplace(key);
    // A gamepad reported twice was opened twice: give back the reference the old record held.
    if (!inserted && it->second.handle) SDL_CloseGamepad(it->second.handle);
    // The whole record is replaced, so a gamepad reported again goes back to the default rumble
    // strengths and light colour.
    it->second = rec;
    // The hook runs once the entry is stored, so it can already find the new gamepad.
    call_hook();
    return key;
}

void removed(std::int32_t instance_id) {
    auto it = table().find(instance_id);
    // An unknown id is ignored, and the hook is not called for it.
    if (it == table().end()) return;
    if (host::log_enabled(host::Info)) {
        // The name has to be read before the close below, because SDL looks it up through the
        // handle.
        const char* name = SDL_GetGamepadName(it->second.handle);
        host::log_at(host::Info, kModule, "Removed controller '{}' (instance {})", name ? name : "unknown",
                     instance_id);
    }
    SDL_CloseGamepad(it->second.handle);
    table().erase(it);
    call_hook();
}

namespace {
// The port is asked of SDL on each search and not stored, so a changed player index takes effect
// at once. If two gamepads share a port, the hash table's order decides which one is returned.
GamepadRecord* first_for_port(std::int32_t port, std::int32_t* key) {
    for (auto& [k, rec] : table()) {
        if (SDL_GetGamepadPlayerIndex(rec.handle) == port) {
            if (key) *key = k;
            return &rec;
        }
    }
    return nullptr;
}
} // namespace

GamepadRecord* find(std::int32_t port) {
    // Runs before the search so that a hook which reassigns player indices affects this very
    // lookup.
    call_hook();
    return first_for_port(port, nullptr);
}

std::int32_t instance_for_port(std::int32_t port) {
    std::int32_t key = 0;
    // 0 stands for no gamepad, since SDL never uses 0 as a valid joystick id.
    return first_for_port(port, &key) ? key : 0;
}

// The pointer leads into a flat hash map, which moves its entries when it grows. Don't keep it
// across added, removed or shutdown.
GamepadRecord* record(std::int32_t instance_id) {
    auto it = table().find(instance_id);
    return it == table().end() ? nullptr : &it->second;
}

std::size_t count() { return table().size(); }

std::int32_t player_index(std::int32_t instance_id) {
    const GamepadRecord* rec = record(instance_id);
    // -1 covers both an unknown id and a gamepad to which SDL has assigned no player.
    return rec ? SDL_GetGamepadPlayerIndex(rec->handle) : -1;
}

void set_player_index(std::int32_t instance_id, std::int32_t index) {
    if (const GamepadRecord* rec = record(instance_id)) SDL_SetGamepadPlayerIndex(rec->handle, index);
}

// A new call replaces the rumble in progress, and zero strengths stop it, which is what shutdown
// relies on. Unknown ids are ignored.
void rumble(std::int32_t instance_id, std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms) {
    if (const GamepadRecord* rec = record(instance_id)) {
        SDL_RumbleGamepad(rec->handle, low, high, duration_ms);
    }
}

bool has_rumble(std::int32_t instance_id) {
    const GamepadRecord* rec = record(instance_id);
    return rec && rec->has_rumble;
}

std::string name(std::int32_t instance_id) {
    const GamepadRecord* rec = record(instance_id);
    if (!rec) return {};
    const char* n = SDL_GetGamepadName(rec->handle);
    return n ? n : "";
}

bool is_console_adapter(std::int32_t instance_id) {
    const GamepadRecord* rec = record(instance_id);
    return rec && rec->is_console_adapter;
}

// Requests to shake the machine itself have no effect, in line with the false from
// has_device_rumble. The intensity pair below is merely stored and handed back.
void device_rumble(std::uint16_t, std::uint16_t, std::uint16_t) {}
bool has_device_rumble() { return false; }

void set_device_rumble_intensity(std::uint16_t low, std::uint16_t high) {
    g_device_rumble_low = low;
    g_device_rumble_high = high;
}

void device_rumble_intensity(std::uint16_t* low, std::uint16_t* high) {
    if (low) *low = g_device_rumble_low;
    if (high) *high = g_device_rumble_high;
}

} // namespace vantor::input::gamepad

namespace vantor::input::sensors {
namespace {

SDL_Sensor* g_accelerometer = nullptr;
SDL_Sensor* g_gyroscope = nullptr;

// slot refers to one of the two globals above, so a sensor is opened once and then reused. A
// failure leaves it null, and the next call searches again.
SDL_Sensor* open_sensor(SDL_SensorType type, SDL_Sensor*& slot) {
    if (slot) return slot;
    int n = 0;
    SDL_SensorID* ids = SDL_GetSensors(&n);
    if (!ids) return nullptr;
    SDL_SensorID found = 0;
    for (int i = 0; i < n; ++i) {
        if (SDL_GetSensorTypeForID(ids[i]) == type) {
            found = ids[i];
            break;
        }
    }
    // SDL allocates the id list for the caller. The chosen id has been copied out, so the list can
    // go before the sensor is opened.
    SDL_free(ids);
    if (found == 0) return nullptr;
    slot = SDL_OpenSensor(found);
    return slot;
}

int quarter_turns(SDL_DisplayOrientation orientation) {
    switch (orientation) {
    case SDL_ORIENTATION_PORTRAIT: return 0;
    case SDL_ORIENTATION_LANDSCAPE: return 1;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return 2;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return 3;
    // An unknown orientation gives -1, on which rotate_to_display leaves the values unturned.
    default: return -1;
    }
}

bool read(SDL_SensorType type, SDL_Sensor*& slot, float* out, std::int32_t count) {
    if (!out || count <= 0) return false;
    SDL_Sensor* sensor = open_sensor(type, slot);
    if (!sensor) return false;
    // SDL_GetSensorData returns the values of the last update, so the update has to come first.
    SDL_UpdateSensors();
    if (!SDL_GetSensorData(sensor, out, count)) return false;
    rotate_to_display(out, count);
    return true;
}

} // namespace

SDL_Sensor* available(std::int32_t sdl_type) {
    if (sdl_type == SDL_SENSOR_ACCEL) return open_sensor(SDL_SENSOR_ACCEL, g_accelerometer);
    if (sdl_type == SDL_SENSOR_GYRO) return open_sensor(SDL_SENSOR_GYRO, g_gyroscope);
    return nullptr;
}

bool read_accelerometer(float* out, std::int32_t count) { return read(SDL_SENSOR_ACCEL, g_accelerometer, out, count); }
bool read_gyroscope(float* out, std::int32_t count) { return read(SDL_SENSOR_GYRO, g_gyroscope, out, count); }
bool has_accelerometer() { return available(SDL_SENSOR_ACCEL) != nullptr; }
bool has_gyroscope() { return available(SDL_SENSOR_GYRO) != nullptr; }

void rotate_quarters(float* v, std::int32_t count, int d) {
    if (count < 2) return;
    // Both values are copied first because v[0] is overwritten before v[1] is computed from it.
    // Any third value stays as it is, since the turn is about the axis perpendicular to the
    // screen. For (1, 0), one quarter gives (0, 1) and three give (0, -1).
    const float x = v[0];
    const float y = v[1];
    switch (d) {
    case 1:
        v[0] = -y;
        v[1] = x;
        break;
    case 2:
        v[0] = -x;
        v[1] = -y;
        break;
    case 3:
        v[0] = y;
        v[1] = -x;
        break;
    default: break;
    }
}

void rotate_to_display(float* values, std::int32_t count) {
    if (count < 2) return;
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    if (display == 0) return;
    const int natural = quarter_turns(SDL_GetNaturalDisplayOrientation(display));
    const int current = quarter_turns(SDL_GetCurrentDisplayOrientation(display));
    if (natural < 0 || current < 0) return;
    // Adding 4 keeps the remainder from going negative: natural landscape (1) shown as portrait
    // (0) gives (0 - 1 + 4) % 4 = 3 quarters.
    rotate_quarters(values, count, (current - natural + 4) % 4);
}

void close_all() {
    if (g_gyroscope) SDL_CloseSensor(g_gyroscope);
    if (g_accelerometer) SDL_CloseSensor(g_accelerometer);
    // Clearing the handles makes the next read open the sensors afresh; otherwise open_sensor
    // would return a closed one.
    g_gyroscope = nullptr;
    g_accelerometer = nullptr;
}

} // namespace vantor::input::sensors
