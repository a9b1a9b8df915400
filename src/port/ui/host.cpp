/*
 * Runs the interface from start to shutdown and derives the game's pause flags from what is on
 * screen. init_host() must succeed first; until then handle_event() and update_host() do nothing.
 * Both end in log_menu_state(), which compares the visible documents with the recorded state and
 * writes the flags, so a change made by an event or a frame takes effect at once. Input events
 * also reach menu_input_handler() through the input layer, where Escape sends the menu command to
 * the top document when nothing is shown. All of it shares one static HostState.
 */
#include "port/ui/host.h"

#include "console/input/router.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"
#include "port/ui/catalog.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/game_flags.h"
#include "port/ui/notice.h"
#include "port/ui/overlay.h"
#include "port/ui/touch_controls.h"

#include <cmath>

namespace hmts::ui {

namespace {

constexpr std::string_view kCategory = "hmts::ui";
constexpr std::int32_t kEscapeScancode = 41;

struct HostState {
    bool initialised = false;
    std::uint64_t layer_id = 0;
    bool menu_open = false;
    bool last_input_from_gamepad = false;
    float display_scale = 0.0f;
    HostThemeCalls theme;
    HostDocuments documents = default_host_documents();
    const std::int32_t* tovarin = nullptr;
};

HostState& state() {
    static HostState s;
    return s;
}

// The game's text entry takes the keyboard while its typing is on: the keys bound to the first
// port's buttons type letters then, and make no menu gesture.
bool keyboard_taken_by_typing() {
    // Only the active typing state takes the keyboard; with the editor open in another state the
    // keys stay with the menu.
    const EditorBridge& editor = editor_bridge();
    return editor.open() && editor.typing_state() == vantor::input::TextActive;
}

std::int32_t on_menu_event(const vantor::input::Event* event, void*) {
    return event && menu_input_handler(*event) ? 1 : 0;
}

struct FontFace {
    const char* file;
    const char* family;
    Rml::Style::FontWeight weight;
    bool fallback;
};

constexpr FontFace kFonts[] = {
    {"fonts/OpenSans-SemiBold.ttf", "HMTS Body", Rml::Style::FontWeight(400), true},
    {"fonts/OpenSans-Bold.ttf", "HMTS Body", Rml::Style::FontWeight(700), false},
    {"fonts/OpenSans-Bold.ttf", "HMTS Heading", Rml::Style::FontWeight(700), false},
    {"fonts/MaterialSymbolsRounded-Regular.ttf", "Material Symbols Rounded", Rml::Style::FontWeight(400), false},
};

void push_permanent(const std::function<std::unique_ptr<nimbrel::ui::Document>()>& make, bool show, bool overlay) {
    if (!make) return;
    if (auto document = make()) nimbrel::ui::push_document(std::move(document), show, overlay);
}

} // namespace

HostDocuments default_host_documents() {
    HostDocuments d;
    d.overlay = [] { return std::make_unique<Overlay>(); };
    d.touch_controls = [] { return std::make_unique<TouchControls>(); };
    return d;
}

// Read only by init_host(), so a later change waits for the next start.
void set_host_documents(HostDocuments documents) { state().documents = std::move(documents); }
// Set these before init_host(): bind runs only there, while tick and unbind are looked up on each
// use.
void set_host_theme_calls(const HostThemeCalls& calls) { state().theme = calls; }
void set_tovarin_flag(const std::int32_t* flag) { state().tovarin = flag; }

bool load_fonts() {
    bool ok = true;
    for (const FontFace& face : kFonts) {
        // The load stands left of && so that every face is tried even after one has failed.
        ok = Rml::LoadFontFace(nimbrel::ui::resource_path(face.file), face.family, Rml::Style::FontStyle::Normal,
                               face.weight, face.fallback, 0) &&
             ok;
    }
    if (ok)
        nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Loaded bundled Hollowmere UI fonts");
    else
        nimbrel::log::log(kCategory, nimbrel::log::Level::error, "Could not load the bundled Hollowmere UI fonts");
    return ok;
}

bool init_host(std::string* why) {
    HostState& s = state();
    // A second call after success changes nothing. Each refusal below leaves `initialised` false
    // and comes before the input layer is added, so a later call runs the steps again.
    if (s.initialised) return true;
    auto refuse = [why](const char* cause) {
        if (why) *why = cause;
        return false;
    };
    if (!vantor::rmlui::is_initialized())
        return refuse("the interface engine is not running (the graphics layer gave it nothing to draw on, or it "
                      "failed to start)");
    if (!load_fonts()) return refuse("the bundled interface fonts could not be loaded");
    load_catalogs();
    if (!nimbrel::ui::init_input()) return refuse("the interface input could not be set up");
    nimbrel::ui::set_nav_options({0, true, true, &keyboard_taken_by_typing});
    if (s.theme.bind) s.theme.bind(vantor::rmlui::get_context());
    vantor::input::LayerDesc desc;
    desc.name = "hmts.menu";
    desc.priority = 101;
    desc.on_event = &on_menu_event;
    desc.enabled = true;
    s.layer_id = vantor::input::add_layer(&desc);
    // Set before the documents are pushed, so host_active() can already answer true while the
    // makers run.
    s.initialised = true;
    push_permanent(s.documents.menu_bar, false, false);
    push_permanent(s.documents.overlay, true, true);
    push_permanent(s.documents.touch_controls, false, true);
    return true;
}

bool host_active() {
    return state().initialised && vantor::rmlui::is_initialized() && vantor::rmlui::get_context() != nullptr;
}

void handle_event(const SDL_Event* event) {
    if (!host_active() || !event) return;
    nimbrel::ui::handle_layer_event(*event);
    log_menu_state();
}

void update_host() {
    if (!host_active()) return;
    HostState& s = state();
    const float scale = vantor::rmlui::layer_window_size().scale;
    if (scale != s.display_scale || std::isnan(scale)) {
        s.display_scale = scale;
        nimbrel::ui::ui_scale();
    }
    // Notices go in before the documents update and the state check comes last, so a new notice
    // pauses the game in this same frame.
    push_pending_notices();
    nimbrel::ui::update_documents();
    if (s.theme.tick) s.theme.tick();
    log_menu_state();
}

void log_menu_state() {
    HostState& s = state();
    // While the 8-bit console game runs, visible documents count as closed and do not pause play.
    const bool tovarin = s.tovarin && *s.tovarin != 0;
    const bool open = nimbrel::ui::any_document_visible() && !tovarin;
    if (open != s.menu_open)
        nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Host menu {}; gameplay {}", open ? "opened" : "closed",
                          open ? "paused" : "resumed");
    // Needs menu_open from the previous call, which is why that is updated last. Going from open
    // to closed requests the pad release once; staying closed leaves a pending request alone.
    if (s.menu_open && !open) pad_release_pending = 1;
    gameplay_paused = open ? 1 : 0;
    s.menu_open = open;
}

void shutdown_host() {
    HostState& s = state();
    if (s.theme.unbind) s.theme.unbind();
    if (s.layer_id) vantor::input::remove_layer(s.layer_id);
    s.layer_id = 0;
    nimbrel::ui::destroy_documents();
    clear_catalogs();
    // Cleared by hand since log_menu_state() does not run for this close, so no pad release is
    // requested either.
    gameplay_paused = 0;
    s.menu_open = false;
    s.display_scale = 0.0f;
    s.initialised = false;
}

bool last_menu_input_from_gamepad() { return state().last_input_from_gamepad; }

bool menu_input_handler(const vantor::input::Event& event) {
    HostState& s = state();
    // Recorded for every event, taken or not, because the number row asks for it when it gets an
    // activate command.
    s.last_input_from_gamepad = event.source.kind == vantor::input::InputSourceKind::Gamepad;
    const auto* key = std::get_if<vantor::input::KeyEvent>(&event.payload);
    if (!key || key->scancode != kEscapeScancode || !key->down || key->repeat) return false;
    // menu_open is the state last recorded, so a document hidden since then still blocks the key,
    // and Escape cannot reopen the menu until log_menu_state() has run.
    if (nimbrel::ui::any_document_visible() || s.menu_open) return false;
    nimbrel::ui::Document* top = nimbrel::ui::top_document();
    if (!top || !top->element()) return false;
    Rml::Dictionary parameters;
    parameters["command"] = Rml::Variant(int(nimbrel::ui::NavMenu));
    top->element()->DispatchEvent("navcommand", parameters);
    return true;
}

} // namespace hmts::ui
