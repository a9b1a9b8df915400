/*
 * Draws a warning screen chosen by the disc drive's status, growing it from nothing and shrinking
 * it away again. Each dvderr_draw call reads the status, moves the fade one step and, while a
 * screen is current, builds a short command list in the shared state and runs it between
 * QW_BeginFrame and QW_EndFrame. dvderr_init must come first, since it makes the projection and
 * view that the list points to.
 */
#include <cstring>

#include "console/dvd/dvd.h"
#include "console/os/port_globals.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/bootscreen/bootscreen.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

namespace {

constexpr uint32_t kEndList = 0xDF000000, kCall = 0xDE000000, kFullSync = 0xE9000000, kPipeSync = 0xE7000000;
constexpr uint32_t kPrimColor = 0xFA000000;
constexpr float kFadeStep = 1.0f / 18.0f;
constexpr float kFadeSlack = 1e-5f; // eighteen float steps land a little off 1 and 0
constexpr int32_t kScreens = 5;

DvdErrState g_state;
int32_t (*g_drive_status)() = nullptr;

// The viewport over the game's 320 by 240 screen: scale and translation in quarter pixels.
const int16_t kViewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};

GfxCommand cmd(uint32_t w0, uint32_t w1) { return GfxCommand{w0, w1, 0}; }
// The second word holds only the low 32 bits of the address; the third field carries it whole for
// hosts with wider pointers.
GfxCommand cmd_at(uint32_t w0, const void* address) {
    const auto host = reinterpret_cast<uintptr_t>(address);
    return GfxCommand{w0, static_cast<uint32_t>(host), uint64_t{host}};
}

// The common set-up list: clear the frame, set the viewport, load projection and view and
// multiply by the scale matrix.
const GfxCommand* setup_list() {
    // Static because the screen buffer calls it by address; the matrices are pointed to, not
    // copied, so each run uses their present values.
    static GfxCommand list[9];
    list[0] = cmd(kPipeSync, 0);
    list[1] = cmd(0xF7000000u, 0x00000000u);
    list[2] = cmd(0xF6000000u | (640 * 4) << 12 | 480 * 4, 0);
    // In quarter pixels 640 is 0xA00 and 480 is 0x780, which makes the word 0xF6A00780.
    list[3] = cmd_at(0xDC080008u, kViewport);
    list[4] = cmd_at(0xDA380007u, &g_state.projection);
    list[5] = cmd_at(0xDA380003u, &g_state.view);
    list[6] = cmd_at(0xDA380001u, &g_state.scale);
    list[7] = cmd(kPipeSync, 0);
    list[8] = cmd(kEndList, 0);
    return list;
}

// The screens' window-frame and text lists: their colour; their geometry is the boot module's
// data (the warning images), of which this program ships none.
struct ScreenLists {
    GfxCommand window[2];
    GfxCommand text[2];
};
// The lists are filled on the first call and stay at fixed addresses, as push_screen stores
// pointers to them.
const ScreenLists* screen_lists() {
    static ScreenLists lists[kScreens];
    static bool made = false;
    if (!made) {
        made = true;
        for (ScreenLists& l : lists) {
            l.window[0] = cmd(kPrimColor, 0x6400AAFFu); // 100, 0, 170, 255
            l.window[1] = cmd(kEndList, 0);
            l.text[0] = cmd(kPrimColor, 0xEBEBFFFFu); // 235, 235, 255, 255
            l.text[1] = cmd(kEndList, 0);
        }
    }
    return lists;
}

// Needs n from 0 to 4 and a cursor already set by dvderr_draw; it adds two commands.
void push_screen(int32_t n) {
    const ScreenLists& l = screen_lists()[n];
    *g_state.cursor++ = cmd_at(kCall, l.window);
    *g_state.cursor++ = cmd_at(kCall, l.text);
}

using PushProc = void (*)();
// Indexed by the screen number, so the order must match the answers of dvderr_wanted_screen.
constexpr PushProc kPush[kScreens] = {dvderr_push_screen0, dvderr_push_screen1, dvderr_push_screen2,
                                      dvderr_push_screen3, dvderr_push_screen4};

void fade_step() {
    switch (g_state.step) {
    case DvdErrFade::kIdle:
        if (g_state.wanted == -1) return;
        // The fade is still 0 on this call; the screen starts to grow on the next one.
        g_state.current = g_state.wanted;
        g_state.step = DvdErrFade::kFadingIn;
        break;
    case DvdErrFade::kFadingIn:
        // A screen fades in completely before a change of the wanted screen fades it out.
        g_state.fade += kFadeStep;
        if (g_state.fade >= 1.0f - kFadeSlack) {
            g_state.fade = 1.0f;
            // While the wanted screen stays the same the step remains kFadingIn, and each call
            // sets the fade back to 1.
            if (g_state.current != g_state.wanted) g_state.step = DvdErrFade::kFadingOut;
        }
        break;
    case DvdErrFade::kFadingOut:
        g_state.fade -= kFadeStep;
        if (g_state.fade <= kFadeSlack) {
            g_state.fade = 0.0f;
            // With -1 wanted, drawing stops on this very call; with another screen wanted, the
            // idle step starts its fade in on the next call.
            g_state.current = g_state.wanted;
            g_state.step = DvdErrFade::kIdle;
        }
        break;
    }
}

} // namespace

DvdErrState& dvderr_state() { return g_state; }
const GfxCommand* bootscreen_setup_list(void) { return setup_list(); }
// The screen must be 0 to 4.
const GfxCommand* bootscreen_window_list(int32_t screen) { return screen_lists()[screen].window; }
const GfxCommand* bootscreen_text_list(int32_t screen) { return screen_lists()[screen].text; }
void dvderr_set_drive_status(int32_t (*status)()) { g_drive_status = status; }

void dvderr_push_screen0(void) { push_screen(0); }
void dvderr_push_screen1(void) { push_screen(1); }
void dvderr_push_screen2(void) { push_screen(2); }
void dvderr_push_screen3(void) { push_screen(3); }
void dvderr_push_screen4(void) { push_screen(4); }

void dvderr_init(void) {
    g_state.wanted = -1;
    g_state.current = -1;
    g_state.fade = 0.0f;
    g_state.step = DvdErrFade::kIdle;
    std::memset(g_state.buffer, 0, sizeof g_state.buffer);
    g_state.cursor = nullptr;
    fmtx_ortho(&g_state.projection, -160.0f, 160.0f, -120.0f, 120.0f, -800.0f, 800.0f, 1.0f);
    fmtx_look_at(&g_state.view, 0.0f, 0.0f, 400.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    fmtx_scale(&g_state.scale, 0.0f, 0.0f, 1.0f);
}

int32_t dvderr_wanted_screen(void) {
    // During a reset no screen is wanted, so one already showing fades out.
    if (game_reset_state != 0) return -1;
    switch (g_drive_status != nullptr ? g_drive_status() : dvd_get_drive_status()) {
    case 5: return 0;
    case 4: return 1;
    case 6: return 2;
    case 11: return 3;
    case -1: return 4;
    // Status 1 keeps the last answer: if status 5 had asked for screen 0, screen 0 stays wanted.
    case 1: return g_state.wanted;
    default: return -1;
    }
}

// Returns 1 when it has drawn a whole frame itself and 0 when it has drawn nothing.
int32_t dvderr_draw(void) {
    g_state.wanted = dvderr_wanted_screen();
    fade_step();
    if (g_state.current < 0) return 0;
    // Set before the list runs, because the set-up list reads this matrix; nine steps into a fade
    // in, the screen is about half size.
    fmtx_scale(&g_state.scale, g_state.fade, g_state.fade, 1.0f);
    QW_BeginFrame();
    // Each frame rewrites the buffer from its start: the set-up call, two screen calls, the sync
    // and the end take five of the 16 commands.
    g_state.cursor = g_state.buffer;
    *g_state.cursor++ = cmd_at(kCall, setup_list());
    if (g_state.current < kScreens && kPush[g_state.current] != nullptr) kPush[g_state.current]();
    *g_state.cursor++ = cmd(kFullSync, 0);
    *g_state.cursor++ = cmd(kEndList, 0);
    gfxemu_begin_frame();
    gfxemu_process_list(g_state.buffer);
    gfxemu_reset_gx_state();
    QW_EndFrame();
    return 1;
}
