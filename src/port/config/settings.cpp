/*
 * Binds the settings to their keys, defaults and allowed values, and owns the single Settings
 * instance behind settings(). load_settings replaces that instance, reads the file through the
 * store with migrate_settings as the upgrade step, falls back to an old INI file when there is no
 * config file, and then applies the values. save_settings and shutdown_settings work on the same
 * instance. Observers are disconnected before an instance is destroyed, in both places that do so.
 */
#include "port/config/settings.h"

#include "framework/log/log.h"
#include "port/config/legacy_ini.h"
#include "port/config/observers.h"
#include "port/config/renderers.h"
#include "port/core/services.h"

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>

namespace hmts::config {

namespace {

template <typename T>
nimbrel::config::VarOptions<T> limits(T min, T max) {
    nimbrel::config::VarOptions<T> o;
    o.min = min;
    o.max = max;
    return o;
}

template <typename T>
nimbrel::config::VarOptions<T> normalized(T (*fn)(T)) {
    nimbrel::config::VarOptions<T> o;
    o.normalize = fn;
    return o;
}

// Null until settings() or load_settings fills it, and null again after shutdown_settings.
std::unique_ptr<Settings>& instance() {
    static std::unique_ptr<Settings> s;
    return s;
}

} // namespace

BackendSettings::BackendSettings(nimbrel::config::Store& s)
    : discPath(s, "backend.discPath", "game.rvz"),
      discVerification(s, "backend.discVerification", DiscVerificationState::unknown),
      skipPrelaunch(s, "backend.skipPrelaunch", false), checkForUpdates(s, "backend.checkForUpdates", true),
      updateFeed(s) {}

// The renderer and the UI scale take a function instead of limits, because their valid values are
// not one unbroken range.
VideoSettings::VideoSettings(nimbrel::config::Store& s)
    : renderer(s, "video.renderer", VANTOR_BACKEND_AUTO, normalized<VantorBackend>(&normalize_renderer)),
      windowWidth(s, "video.windowWidth", 1280, limits(320, 16384)),
      windowHeight(s, "video.windowHeight", 960, limits(240, 16384)),
      windowMode(s, "video.windowMode", 0, limits(0, 2)),
      uiScale(s, "video.uiScale", 0, normalized<int>(&normalize_ui_scale)),
      theme(s, "video.theme", InterfaceTheme::dynamic), vsync(s, "video.vsync", true),
      maxFrameRate(s, "video.maxFrameRate", 60, limits(0, 1000)), hudAtEdges(s, "video.hudAtEdges", false) {}

GameplaySettings::GameplaySettings(nimbrel::config::Store& s)
    : preloadTextures(s, "enhancements.preloadTextures", 0, limits(0, 2)),
      disableGorbel(s, "gameplay.disableGorbel", false),
      disableShopVisitorRequirement(s, "gameplay.disableShopVisitorRequirement", false),
      borderlessAcres(s, "gameplay.borderlessAcres", true), pillarboxQvn(s, "gameplay.pillarboxQvn", true),
      fastText(s, "gameplay.fastText", true),
      travelMoveOutChance(s, "gameplay.travelMoveOutChance", TravelMoveOutChance::standard) {}

AudioSettings::AudioSettings(nimbrel::config::Store& s) : masterVolume(s, "audio.masterVolume", 100, limits(0, 100)) {}

InputSettings::InputSettings(nimbrel::config::Store& s)
    : stickDeadzone(s, "input.stickDeadzone", 12, limits(0, 40)),
      cstickDeadzone(s, "input.cstickDeadzone", 12, limits(0, 40)),
      autoAssignController(s, "input.autoAssignController", true),
      singlePortMigrated(s, "input.singlePortMigrated", false),
      allowBackgroundInput(s, "input.allowBackgroundInput", true), touchControls(s, "input.touchControls", false),
      touchHaptics(s, "input.touchHaptics", true), keyboardTyping(s, "input.keyboardTyping", false),
      touchLayout(s, "input.touchLayout", ui::TouchLayout{}) {}

// The Store base is complete before the groups are built, so they can be handed *this here.
Settings::Settings() : backend(*this), video(*this), gameplay(*this), audio(*this), input(*this) {}

// A reference kept across load_settings or shutdown_settings dangles, since both destroy the
// instance it points to.
Settings& settings() {
    auto& s = instance();
    if (!s) s = std::make_unique<Settings>();
    return *s;
}

// Keeps the order of the fallback list and always holds at least "auto", even when the service
// reports no backend.
std::vector<VantorBackend> available_renderers() {
    std::vector<VantorBackend> out{VANTOR_BACKEND_AUTO};
    for (VantorBackend b : services().backend_fallbacks()) {
        // The Null backend draws nothing: it is the layer's last resort, never a choice.
        if (b == VANTOR_BACKEND_AUTO || b == VANTOR_BACKEND_NULL || !renderer_supported_here(b)) continue;
        // Drops repeats but keeps the first position: fallbacks A, B, A give auto, A, B.
        if (std::find(out.begin(), out.end(), b) != out.end()) continue;
        out.push_back(b);
    }
    return out;
}

VantorBackend normalize_renderer(VantorBackend value) {
    auto offered = available_renderers();
    if (std::find(offered.begin(), offered.end(), value) != offered.end()) return value;
    // Runs without a display (tests, servers) still ask for it by the file or --cvar; the window
    // then says how to go back.
    if (value == VANTOR_BACKEND_NULL && renderer_supported_here(value)) return value;
    // The codec gives the name as it is stored in the file. The string test below matters because
    // get<std::string>() throws on any other JSON type.
    nlohmann::json name = nimbrel::config::VarCodec<VantorBackend>::to_json(value);
    nimbrel::log::log(kConfigLogCategory, nimbrel::log::Level::info,
                      "Renderer '{}' is not available on this platform; using 'auto'",
                      name.is_string() ? name.get<std::string>() : name.dump());
    return VANTOR_BACKEND_AUTO;
}

// 0 is a value of its own and passes unchanged. Everything else is clamped, so 30 becomes 50 and
// 250 becomes 200.
int normalize_ui_scale(int value) {
    if (value == 0) return 0;
    return std::clamp(value, 50, 200);
}

// The stored version is ignored. The travel step looks for its old key instead, so running it
// again on a migrated document changes nothing.
void migrate_settings(nlohmann::json& document, std::int32_t) {
    migrate_enum_to_name<DiscVerificationState>(document, "backend.discVerification");
    migrate_enum_to_name<InterfaceTheme>(document, "video.theme");
    migrate_enum_to_name<VantorBackend>(document, "video.renderer");
    if (!document.is_object()) return;
    auto old = document.find("gameplay.reduceTravelMoveOut");
    if (old == document.end()) return;
    // Read before the erase, which invalidates the iterator. A value that is not a boolean counts
    // as false, where get<bool>() alone would throw.
    bool reduce = old->is_boolean() && old->get<bool>();
    document.erase(old);
    // A new key already in the document wins over the old one. An old false writes nothing, which
    // leaves the default, standard.
    if (reduce && !document.contains("gameplay.travelMoveOutChance")) document["gameplay.travelMoveOutChance"] = "10";
}

LoadSettingsResult load_settings(const std::filesystem::path& data_folder,
                                 const std::vector<std::filesystem::path>& candidates) {
    // Must come before the swap below, which ends the life of the previous instance.
    observer_connections().clear();
    window_size_pending() = false;
    {
        auto fresh = std::make_unique<Settings>();
        // The previous instance is now in the local pointer and is destroyed at the end of this
        // block, before the new one loads.
        instance().swap(fresh);
    }
    Settings& s = *instance();

    nimbrel::config::LoadOptions options;
    options.path = data_folder / kConfigFileName;
    options.version = kSchemaVersion;
    options.migrate = &migrate_settings;
    options.debounce_ms = 1000;
    nimbrel::config::Result loaded = s.load(std::move(options));

    LoadSettingsResult result;
    result.status = loaded.code;
    if (!loaded.ok()) result.message = loaded.message;

    // With any other result code, neither this import nor the save at the end runs.
    if (loaded.code == nimbrel::config::ResultCode::not_found) {
        std::set<std::filesystem::path> seen;
        for (const auto& candidate : candidates) {
            std::error_code ec;
            // Two spellings of one path, such as "a/../settings.ini" and "settings.ini", get the
            // same key, so the file is tried once. If resolving fails, the path is only tidied as
            // text.
            std::filesystem::path key = std::filesystem::weakly_canonical(candidate, ec);
            if (ec) key = candidate.lexically_normal();
            if (!seen.insert(key).second) continue;
            if (import_legacy_ini(candidate)) {
                result.imported_legacy = true;
                result.legacy_path = candidate;
                break;
            }
        }
    }
    // Runs after the import so that imported values are applied as well.
    apply_runtime_settings(false);
    // Once this file exists, the next start finds it and skips the import. A failed save does not
    // show in the result.
    if (loaded.code == nimbrel::config::ResultCode::not_found) (void)s.save();
    return result;
}

bool save_settings() {
    nimbrel::config::Result r = settings().save_if_dirty();
    if (r.ok()) return true;
    nimbrel::log::log(kConfigLogCategory, nimbrel::log::Level::warning, "Could not save settings: {}", r.message);
    return false;
}

void shutdown_settings() {
    observer_connections().clear();
    window_size_pending() = false;
    // A second call stops here. Without this test, save_settings would create a new default
    // instance through settings().
    if (!instance()) return;
    (void)save_settings();
    instance().reset();
}

} // namespace hmts::config
