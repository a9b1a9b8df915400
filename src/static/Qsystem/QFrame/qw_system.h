// The engine library's start-up, the frame bracket around every game frame and the screen
// modes: the plain `QW_` functions the game calls, over the engine's singletons.
#pragma once

#include <cstdint>

#include "console/gx/gx_render_mode.h"

class QFWDisplay;
class QUTFader;
class Q2DOrthoGraph;
class QUTConsole;

// The engine's set-up parameters; QW_InitSystem overwrites five before engine_init reads them.
struct EngineSetupParams {
    int32_t os_heap_count = 2;
    int32_t system_heap_size = 0x400000;
    int32_t fifo_size = 0x40000;
    int32_t aram_sound_size = 0x800000;
    int32_t aram_graph_size = 0x600000;
    int32_t aram_stream_priority = 8;
    int32_t decomp_priority = 7;
    int32_t aram_priority = 6;
    const void* system_font;
    const GXRenderMode* render_mode;
    uint32_t exception_console_size = 9464;
};
EngineSetupParams& engine_setup_params();

// The port's frame hooks: `begin` is asked until it allows a frame, `end` closes one;
// `running` clear ends the wait and opens no frame. Null members do nothing (running: set).
struct QWFrameHooks {
    bool (*begin)() = nullptr;
    void (*end)() = nullptr;
    int32_t (*running)() = nullptr;
};
void qw_set_frame_hooks(const QWFrameHooks& hooks);

// The screen flags and rectangle of the wrapper layer.
struct QWScreenState {
    uint8_t low_res = 0, field = 0, variant = 0, full_frame = 0, rect_pending = 0, frame_active = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    const GXRenderMode* mode = nullptr; // the record last handed to the video object
};
const QWScreenState& qw_screen_state();

// The render-mode records the screen modes choose from, and the default one.
extern const GXRenderMode kRenderModeDefault;
extern const GXRenderMode kRenderModeLowResField;
extern const GXRenderMode kRenderModeLowResProgressive;
extern const GXRenderMode kRenderModeLowResInterlaced;
extern const GXRenderMode kRenderModeFullInterlaced;
extern const GXRenderMode kRenderModeFullProgressive;

QFWDisplay* qw_display();
QUTFader* qw_fader();
Q2DOrthoGraph* qw_ortho();
QUTConsole* qw_system_console();
// The OS clock the throttled pad read uses (null: the OS time base).
void qw_set_clock(int64_t (*clock)());
// Back to the uninitialised wrapper state (tests): screen flags, clock and hooks.
void qw_reset_for_testing();

void engine_first_init();
void engine_init();

extern "C" {
void QW_InitSystem(void);
void QW_Shutdown(void);
void QW_BeginFrame(void);
void QW_EndFrame(void);
void QW_SetLowResScreen(int32_t flag);
void QW_SetFieldScreen(int32_t flag);
void QW_SetRenderModeVariant(int32_t flag);
void QW_SetFullFrame(int32_t flag);
void QW_SetFrameRect(int32_t x, int32_t y, int32_t width, int32_t height);
void QW_ApplyVideoMode(void);
void QW_ReadPadsThrottled(void);
}
