// The port's settings: thirty-two typed variables in five groups, stored in "config.json".
#pragma once

#include "framework/config/store.h"
#include "framework/config/var.h"
#include "framework/update/feed_settings.h"
#include "port/config/setting_types.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hmts::config {

// The log category of the module's messages.
inline constexpr const char* kConfigLogCategory = "hmts::config";

template <typename T>
using Var = nimbrel::config::Var<T>;

struct BackendSettings {
    explicit BackendSettings(nimbrel::config::Store& store);
    Var<std::string> discPath;
    Var<DiscVerificationState> discVerification;
    Var<bool> skipPrelaunch;
    Var<bool> checkForUpdates;
    // "backend.updateApiHost" and "backend.updateApiVersion" of the update check.
    nimbrel::update::FeedSettings updateFeed;
};

struct VideoSettings {
    explicit VideoSettings(nimbrel::config::Store& store);
    Var<VantorBackend> renderer;
    Var<int> windowWidth;
    Var<int> windowHeight;
    Var<int> windowMode;
    Var<int> uiScale;
    Var<InterfaceTheme> theme;
    Var<bool> vsync;
    Var<int> maxFrameRate;
    Var<bool> hudAtEdges;
};

struct GameplaySettings {
    explicit GameplaySettings(nimbrel::config::Store& store);
    Var<int> preloadTextures; // "enhancements.preloadTextures"
    Var<bool> disableGorbel;
    Var<bool> disableShopVisitorRequirement;
    Var<bool> borderlessAcres;
    Var<bool> pillarboxQvn;
    Var<bool> fastText;
    Var<TravelMoveOutChance> travelMoveOutChance;
};

struct AudioSettings {
    explicit AudioSettings(nimbrel::config::Store& store);
    Var<int> masterVolume;
};

struct InputSettings {
    explicit InputSettings(nimbrel::config::Store& store);
    Var<int> stickDeadzone;
    Var<int> cstickDeadzone;
    Var<bool> autoAssignController;
    Var<bool> singlePortMigrated;
    Var<bool> allowBackgroundInput;
    Var<bool> touchControls;
    Var<bool> touchHaptics;
    Var<bool> keyboardTyping;
    Var<ui::TouchLayout> touchLayout;
};

class Settings : public nimbrel::config::Store {
public:
    Settings();
    BackendSettings backend;
    VideoSettings video;
    GameplaySettings gameplay;
    AudioSettings audio;
    InputSettings input;
};

inline constexpr int kSchemaVersion = 2;
inline constexpr const char* kConfigFileName = "config.json";

// The process-wide settings; a default instance is made on first use.
Settings& settings();

// The renderers offered on this platform, "auto" first.
std::vector<VantorBackend> available_renderers();
VantorBackend normalize_renderer(VantorBackend value);
int normalize_ui_scale(int value);

struct LoadSettingsResult {
    nimbrel::config::ResultCode status = nimbrel::config::ResultCode::ok;
    std::string message;
    bool imported_legacy = false;
    std::filesystem::path legacy_path;
};

// Replaces the instance by one loaded from `data_folder`/"config.json"; with no config file,
// imports the first legacy "settings.ini" of `candidates` that holds a recognised value and
// writes a fresh config file.
LoadSettingsResult load_settings(const std::filesystem::path& data_folder,
                                 const std::vector<std::filesystem::path>& candidates);
void migrate_settings(nlohmann::json& document, std::int32_t stored_version);
// Saves when something changed; false (with a warning) when the save failed.
bool save_settings();
// Disconnects the observers, saves and destroys the instance.
void shutdown_settings();

} // namespace hmts::config
