// Records shared by the console-interface layer and the program that starts it: the start-up
// record, its result, the window geometry and the records of the event array.
#pragma once

#include "console/log/log_level.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include <cstdint>

// The fixed 32-bit type and explicit numbers are shared with the starting program, so renumbering
// would break a program built against the old values. Zero is AUTO, which a zeroed record
// therefore selects.
enum VantorBackend : int32_t {
    VANTOR_BACKEND_AUTO = 0,
    VANTOR_BACKEND_D3D11 = 1,
    VANTOR_BACKEND_D3D12 = 2,
    VANTOR_BACKEND_METAL = 3,
    VANTOR_BACKEND_VULKAN = 4,
    VANTOR_BACKEND_OPENGL = 5,
    VANTOR_BACKEND_OPENGLES = 6,
    VANTOR_BACKEND_WEBGPU = 7,
    VANTOR_BACKEND_NULL = 8,
};

// Surface kinds.
enum : int32_t {
    // Zero again is the default: a value-initialized VantorConfig has the SDL window kind.
    VANTOR_SURFACE_SDL_WINDOW = 0,
    VANTOR_SURFACE_NATIVE_WINDOW = 1,
    VANTOR_SURFACE_NONE = 7,
};

struct VantorWindowSize {
    uint32_t width;
    uint32_t height;
    uint32_t fbWidth;
    uint32_t fbHeight;
    uint32_t nativeFbWidth;
    uint32_t nativeFbHeight;
    float scale;

    // Compares every field, the scale exactly, so the slightest scale difference makes two sizes
    // unequal, and a NaN scale is unequal even to itself.
    bool operator==(const VantorWindowSize& o) const {
        return width == o.width && height == o.height && fbWidth == o.fbWidth && fbHeight == o.fbHeight &&
               nativeFbWidth == o.nativeFbWidth && nativeFbHeight == o.nativeFbHeight && scale == o.scale;
    }
};

struct VantorSurfaceConfig {
    int32_t surfaceKind;
    uint32_t surfaceWidth;
    uint32_t surfaceHeight;
    float surfaceScale;
    void* surfaceHandles[2];
};

// The size is passed by pointer; a hook that needs it later should copy the record rather than
// keep the address.
typedef void (*VantorUiReadyHook)(const VantorWindowSize* size);

// A plain record with no ownership: copying it, as install_config does, copies the addresses of
// strings, icon pixels and surface handles, not what they point to. Adding or moving a field
// changes the layout that both sides must agree on.
struct VantorConfig {
    const char* applicationName;
    const char* configDirectory;
    const char* cacheDirectory;
    const char* resourceDirectory;
    VantorBackend graphicsBackend;
    uint32_t sampleCount;
    uint16_t anisotropyLimit;
    bool verticalSync;
    bool fullscreen;
    bool backgroundJoystickEvents;
    bool pauseWhenUnfocused;
    bool dumpMissingTextures;
    bool allowSoftwareAdapter;
    int32_t initialX;
    int32_t initialY;
    int32_t initialWidth;
    int32_t initialHeight;
    const uint8_t* iconPixels;
    uint32_t iconWidth;
    uint32_t iconHeight;
    VantorLogSink logSink;
    // set_config_log_level casts a plain integer into this field of the layer's copy without a
    // range check.
    VantorLogLevel minimumLogLevel;
    VantorUiReadyHook uiReadyHook;
    int32_t gxFifoMode;
    uint32_t mainMemorySize;
    uint32_t mem2Size;
    VantorSurfaceConfig surface;
};

// Like the start-up record, this holds bare pointers and frees nothing.
struct VantorInfo {
    VantorBackend backend;
    const char* configDirectory;
    const char* cacheDirectory;
    SDL_Window* window;
    VantorWindowSize windowSize;
};

enum : uint32_t {
    VANTOR_EVENT_NONE = 0,
    VANTOR_EVENT_EXIT = 1,
    VANTOR_EVENT_SDL = 2,
    VANTOR_EVENT_WINDOW_MOVED = 3,
    VANTOR_EVENT_WINDOW_RESIZED = 4,
    VANTOR_EVENT_CONTROLLER_ADDED = 5,
    VANTOR_EVENT_CONTROLLER_REMOVED = 6,
    VANTOR_EVENT_PAUSED = 7,
    VANTOR_EVENT_UNPAUSED = 8,
    VANTOR_EVENT_DISPLAY_SCALE_CHANGED = 9,
};

struct VantorEvent {
    uint32_t kind;
    // The members share storage, so read only the one that was filled in; kind lies outside the
    // union and stays readable for every event. SDL_Event is the largest member and sets the size
    // of each array element.
    union {
        SDL_Event sdl;
        struct {
            int32_t x;
            int32_t y;
        } windowPos;
        VantorWindowSize windowSize;
        int32_t controller;
    };
};
