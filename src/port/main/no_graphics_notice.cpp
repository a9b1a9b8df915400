/*
 * Covers the window with a text when the program runs on the Null backend, and offers Enter as the
 * way back when the settings asked for that backend. Each draw call puts the input layer in place
 * when needed, logs its warnings once and redraws through the window's SDL renderer when something
 * changed or a second has passed. Enter arrives either as an SDL event or through the router
 * layer, and both ways end in notice_key, which resets and saves the setting. g_renderer_reset
 * ties the parts together: it changes the text and stops a second reset.
 */
#include "port/main/no_graphics_notice.h"

#include "console/core/vantor.h"
#include "console/input/router.h"
#include "framework/log/log.h"
#include "port/config/settings.h"
#include "port/core/globals.h"

#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>

namespace hmts::video {

namespace {

// The backend itself stays Null until the next start although the setting no longer says so; this
// flag keeps the notice and its hold on Enter alive meanwhile.
bool g_renderer_reset = false; // the notice's key put the renderer setting back in this run

bool null_by_setting() { return config::settings().video.renderer.get() == VANTOR_BACKEND_NULL; }

// The notice is shown (and has the keyboard) on a Null backend the settings asked for.
bool notice_shown() { return vantor_get_backend() == VANTOR_BACKEND_NULL && (g_renderer_reset || null_by_setting()); }

// Enter while the notice is shown is the notice's: its press puts the renderer setting back once.
bool notice_key(std::uint32_t keycode, bool down, bool repeat) {
    if (keycode != SDLK_RETURN && keycode != SDLK_KP_ENTER) return false;
    if (!notice_shown()) return false;
    // Releases, repeats and later presses are still claimed, so that nothing beneath sees half of
    // a key press, but they change nothing.
    if (!down || repeat || g_renderer_reset) return true;
    config::settings().video.renderer.set(VANTOR_BACKEND_AUTO, false);
    config::save_settings();
    g_renderer_reset = true;
    nimbrel::log::log("hmts::video", nimbrel::log::Level::info,
                      "Renderer setting reset to automatic; it takes effect at the next start");
    return true;
}

// The notice's router layer, above the menus and the pads: the key goes to the notice alone.
std::int32_t notice_layer_event(const vantor::input::Event* event, void*) {
    const auto* key = std::get_if<vantor::input::KeyEvent>(&event->payload);
    return key && notice_key(key->keycode, key->down, key->repeat) ? 1 : 0;
}

// Called at each draw while the notice is shown; layer is 0 until add_layer has given an id, so
// the layer is added once.
void add_notice_layer() {
    static std::uint64_t layer = 0;
    if (layer != 0) return;
    vantor::input::LayerDesc desc;
    desc.name = "hmts.no-graphics-notice";
    desc.priority = 150;
    desc.on_event = &notice_layer_event;
    layer = vantor::input::add_layer(&desc);
}

} // namespace

const char* no_graphics_notice_more_key() { return pc_prelaunch_waiting ? "notice.prelaunch_waiting" : nullptr; }

const char* no_graphics_notice_key() {
    // Asked first: after the reset null_by_setting is false, and the choice would fall through to
    // the general text at the end.
    if (g_renderer_reset) return "notice.null_renderer_reset";
    if (null_by_setting()) return "notice.null_renderer";
    return "notice.no_graphics";
}

bool no_graphics_event(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP) return false;
    // The notice owns the key: the interface it covers would act on it unseen.
    return notice_key(event.key.key, event.type == SDL_EVENT_KEY_DOWN, event.key.repeat);
}

// Cuts at the last space at or before position columns, so a line that ends exactly there stays
// whole: "hello big world" at 9 gives "hello big" and "world", at 7 "hello", "big" and "world". A
// word longer than the line is cut at columns. Empty text gives no lines.
void wrap_notice(std::string_view text, std::size_t columns, std::vector<std::string>& lines) {
    std::size_t count = 0;
    // With zero columns nothing would be cut off and the loop would never end.
    columns = std::max<std::size_t>(columns, 1);
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > columns) {
            const std::size_t space = text.rfind(' ', columns);
            // A space at 0 would give an empty cut, and the loop would not move on.
            cut = space == std::string_view::npos || space == 0 ? columns : space;
        }
        if (count == lines.size()) lines.emplace_back();
        lines[count++].assign(text.substr(0, cut));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    lines.resize(count);
}

std::vector<std::string> wrap_notice(std::string_view text, std::size_t columns) {
    std::vector<std::string> lines;
    wrap_notice(text, columns, lines);
    return lines;
}

void draw_no_graphics_notice(std::string_view text, std::string_view more) {
    if (vantor_get_backend() != VANTOR_BACKEND_NULL) return;
    if (notice_shown()) add_notice_layer();
    static bool told = false;
    if (!told && null_by_setting())
        nimbrel::log::log("hmts::video", nimbrel::log::Level::warning,
                          "The renderer setting asks for the Null backend, which draws nothing; the window offers to "
                          "set it back to automatic (Enter)");
    told = true;
    static bool told_waiting = false;
    if (!told_waiting && pc_prelaunch_waiting)
        nimbrel::log::log("hmts::video", nimbrel::log::Level::warning,
                          "The pre-launch screen cannot be shown on the Null backend; it waits there for a disc image "
                          "to be chosen and started (an image given on the command line that verifies starts "
                          "without it)");
    // Set only once the wait has been seen, so the warning still comes when the pre-launch screen
    // starts waiting later.
    told_waiting = told_waiting || pc_prelaunch_waiting;
    SDL_Window* window = vantor_get_window();
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer) return;
    int width = 0, height = 0;
    if (!SDL_GetRenderOutputSize(renderer, &width, &height) || width <= 0 || height <= 0) return;
    // Drawn again once a second (a covered window loses it), at a new size or with a new text, not
    // every frame: the game runs on meanwhile.
    static Uint64 drawn_ms = 0;
    static int drawn_width = 0, drawn_height = 0;
    static std::string drawn_text, drawn_more;
    static std::vector<std::string> rows[2]; // each paragraph's, kept for the next drawing
    const Uint64 now = SDL_GetTicks();
    if (drawn_ms != 0 && now - drawn_ms < 1000 && width == drawn_width && height == drawn_height &&
        text == drawn_text && more == drawn_more)
        return;
    drawn_ms = now;
    drawn_width = width;
    drawn_height = height;
    drawn_text = text;
    drawn_more = more;
    // At a width of 1280: scale 3, margin 24 / 3 = 8, and with characters 8 wide (1280 / 3 - 16) /
    // 8 gives 51 columns. The margin is divided by the scale because drawing multiplies it again,
    // which keeps it at 24 pixels.
    const float scale = width >= 1200 ? 3.0f : width >= 800 ? 2.0f : 1.0f;
    const float margin = 24.0f / scale, line = float(SDL_DEBUG_TEXT_FONT_CHARACTER_SIZE) * 1.5f;
    const auto columns = std::size_t((float(width) / scale - 2 * margin) / SDL_DEBUG_TEXT_FONT_CHARACTER_SIZE);
    SDL_SetRenderScale(renderer, 1.0f, 1.0f);
    SDL_SetRenderDrawColor(renderer, 0x1b, 0x22, 0x30, 0xff);
    SDL_RenderClear(renderer);
    SDL_SetRenderScale(renderer, scale, scale);
    SDL_SetRenderDrawColor(renderer, 0xf4, 0xef, 0xe4, 0xff);
    float y = margin;
    const std::string_view paragraphs[2] = {text, more};
    for (int p = 0; p < 2; ++p) {
        wrap_notice(paragraphs[p], columns, rows[p]);
        for (const std::string& row : rows[p]) {
            SDL_RenderDebugText(renderer, margin, y, row.c_str());
            y += line;
        }
        y += line;
    }
    SDL_SetRenderScale(renderer, 1.0f, 1.0f);
    SDL_RenderPresent(renderer);
}

} // namespace hmts::video
