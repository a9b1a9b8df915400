/*
 * Switches the interface between day and night colours, either at once or with a gradual wipe
 * across the visible documents. tick_theme drives it: update_theme finds the wanted theme from the
 * setting or the time of day, then applies it directly or advances the wipe. During a wipe the
 * root element keeps the old values while one overlay per visible document carries the new ones,
 * and paired masks fade one into the other. All functions share a single ThemeState, and
 * bind_theme must supply a context before colours can be loaded or a wipe drawn.
 */
#include "port/ui_theme/theme.h"

#include "console/os/time_base.h"
#include "framework/ui/document_stack.h"
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/ui_theme/theme_wipe.h"

#include <SDL3/SDL_timer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace hmts::ui {

namespace {

constexpr std::uint64_t kSwitchMs = 15000;
// How long the finished wipe stays drawn after the root element has taken the new values.
constexpr std::uint64_t kSettleMs = 400;
// Longest gap between two ticks that still counts as wipe time.
constexpr std::uint64_t kStallMs = 250;

struct ThemeState {
    ThemeHooks hooks = default_theme_hooks();
    // Index 0 is day, 1 is night.
    ThemeColor background[2];
    Rml::Context* context = nullptr;
    // The theme now applied to the root element; during a wipe this is still the old one.
    bool night = false;
    bool started = false;
    // Zero means no wipe is running; settle_ms uses zero in the same way.
    std::uint64_t switch_start_ms = 0;
    std::uint64_t last_tick_ms = 0;
    std::uint64_t settle_ms = 0;
    std::vector<std::unique_ptr<ThemeWipeLayer>> layers;
    // Documents visible at the end of the previous tick, which lets draw_theme_wipe tell newly
    // shown ones apart.
    std::vector<Rml::ElementDocument*> last_shown;
    std::vector<Rml::ElementDocument*> documents; // the tick's list, reused each frame
    std::optional<float> progress;
};

ThemeState& state() {
    static ThemeState s;
    return s;
}

// Values stay empty until load_theme_colors fills them. A name missing from the list would leave a
// null pointer at the end of the table, so kThemePropertyCount has to match it.
std::array<ThemeProperty, kThemePropertyCount> make_rows() {
    const char* names[kThemePropertyCount] = {"--color-background",
                                              "--color-surface",
                                              "--color-surface-border",
                                              "--color-surface-raised",
                                              "--color-surface-sunken",
                                              "--color-divider",
                                              "--color-text",
                                              "--color-text-muted",
                                              "--color-text-faint",
                                              "--color-text-strong",
                                              "--color-text-on-accent",
                                              "--color-heading",
                                              "--color-warning",
                                              "--color-control",
                                              "--color-control-strong",
                                              "--color-highlight",
                                              "--color-selected",
                                              "--color-pressed",
                                              "--color-accent",
                                              "--color-accent-bright",
                                              "--color-shadow",
                                              "--color-shadow-soft",
                                              "--color-scroll-track",
                                              "--color-scroll-thumb",
                                              "--color-positive",
                                              "--color-positive-soft",
                                              "--color-modified",
                                              "--color-status-bad",
                                              "--color-status-info",
                                              "--color-modal-button",
                                              "--color-modal-button-text",
                                              "--color-modal-button-text-strong",
                                              "--color-modal-button-hover",
                                              "--color-modal-button-active",
                                              "--color-pattern-tint"};
    std::array<ThemeProperty, kThemePropertyCount> rows;
    for (std::size_t i = 0; i < kThemePropertyCount; ++i) rows[i] = {names[i], {}, {}};
    return rows;
}

// Overlays are documents under the same root, so they must be told apart, or they would be given
// overlays of their own.
bool is_overlay(const Rml::Element* element) {
    for (const auto& layer : state().layers)
        if (layer->overlay == element) return true;
    return false;
}

// The context's documents that are not overlays, in root order, into `out` (cleared first).
void theme_documents(std::vector<Rml::ElementDocument*>& out) {
    out.clear();
    ThemeState& s = state();
    if (!s.context) return;
    Rml::Element* root = s.context->GetRootElement();
    for (int i = 0; i < root->GetNumChildren(); ++i)
        if (auto* d = dynamic_cast<Rml::ElementDocument*>(root->GetChild(i)); d && !is_overlay(d)) out.push_back(d);
}

std::vector<Rml::ElementDocument*> theme_documents() {
    std::vector<Rml::ElementDocument*> out;
    theme_documents(out);
    return out;
}

// The visible ones of `documents` into `out` (cleared first).
void shown_documents(const std::vector<Rml::ElementDocument*>& documents, std::vector<Rml::ElementDocument*>& out) {
    out.clear();
    for (Rml::ElementDocument* d : documents)
        if (d->GetComputedValues().visibility() == Rml::Style::Visibility::Visible) out.push_back(d);
}

std::vector<Rml::ElementDocument*> shown_documents(const std::vector<Rml::ElementDocument*>& documents) {
    std::vector<Rml::ElementDocument*> out;
    shown_documents(documents, out);
    return out;
}

// Compares addresses only, so it can be asked about a document that has already been closed.
bool contains(const std::vector<Rml::ElementDocument*>& list, const Rml::Element* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Each document with a layer must be followed directly by its overlay. If one is not, all are
// pulled to the front in their present order, which keeps the documents' own stacking: A, B,
// overlay of A becomes A, overlay of A, B.
void keep_overlays_above(const std::vector<Rml::ElementDocument*>& documents) {
    ThemeState& s = state();
    Rml::Element* root = s.context->GetRootElement();
    bool ordered = true;
    for (int i = 0; i < root->GetNumChildren() && ordered; ++i) {
        auto* d = dynamic_cast<Rml::ElementDocument*>(root->GetChild(i));
        if (const ThemeWipeLayer* layer = d ? find_wipe_layer(d) : nullptr)
            ordered = i + 1 < root->GetNumChildren() && root->GetChild(i + 1) == layer->overlay;
    }
    if (ordered) return;
    for (Rml::ElementDocument* d : documents) {
        d->PullToFront();
        if (ThemeWipeLayer* layer = find_wipe_layer(d); layer && layer->overlay) layer->overlay->PullToFront();
    }
}

// Brings the layers in line with the visible documents, then sets the masks for this progress.
// night is the theme being wiped in.
void draw_theme_wipe(bool night, float progress) {
    ThemeState& s = state();
    s.progress = progress;
    if (!s.context) return;
    const std::vector<Rml::ElementDocument*> documents = theme_documents();
    const std::vector<Rml::ElementDocument*> shown = shown_documents(documents);
    for (auto it = s.layers.begin(); it != s.layers.end();) {
        if (contains(shown, (*it)->target)) {
            ++it;
            continue;
        }
        // Has to happen before the erase, which destroys the layer.
        if (!contains(documents, (*it)->target)) (*it)->mask_set = false; // closed: not touched
        it = s.layers.erase(it);
    }
    const ThemeMasks masks = theme_wipe_masks(progress);
    for (Rml::ElementDocument* d : shown) {
        ThemeWipeLayer* layer = find_wipe_layer(d);
        if (!layer) {
            std::unique_ptr<ThemeWipeLayer> made = theme_overlay(s.context, d, !contains(s.last_shown, d));
            // The unfinished layer is dropped here, so the next tick tries again.
            if (!made->overlay) continue; // drawn without a wipe this frame
            // Values set on the overlay itself take precedence over those inherited from the root,
            // which still has the old theme.
            apply_theme_values(made->overlay, night);
            layer = made.get();
            s.layers.push_back(std::move(made));
        }
        layer->sync();
        layer->set_masks(masks.document, masks.overlay);
    }
    keep_overlays_above(documents);
}

void finish_theme_switch(bool night) {
    ThemeState& s = state();
    s.switch_start_ms = 0;
    // The start time is cleared even when the theme is already in place, so an abandoned wipe ends
    // here as well.
    if (night == s.night) return;
    s.night = night;
    if (s.context) apply_theme_values(s.context->GetRootElement(), night);
}

// Changes theme without a wipe, dropping any wipe or settling in progress.
void apply_theme(bool night) {
    clear_theme_wipe();
    state().settle_ms = 0;
    finish_theme_switch(night);
}

// One step of the switch. It passes through idle, wiping and settling, told apart by
// switch_start_ms and settle_ms.
void update_theme() {
    ThemeState& s = state();
    s.progress.reset();
    bool target = false, window = false;
    switch (s.hooks.setting()) {
    case InterfaceTheme::day: target = false; break;
    case InterfaceTheme::night: target = true; break;
    default: {
        const int m = time_of_day_minutes();
        target = is_night_time(m);
        window = in_theme_switch_window(m);
    }
    }
    if (!s.started) {
        s.started = true;
        // Starting inside the switch window takes the old theme first so that the wipe can still
        // play: at minute 1202 it begins with day and then wipes to night.
        apply_theme(window ? !target : target);
    }
    // The root already has the new values, so the full wipe is held for kSettleMs and then
    // removed. A change of target cuts this short.
    if (s.settle_ms != 0) {
        if (target == s.night && s.hooks.ticks_ms() - s.settle_ms < kSettleMs) {
            draw_theme_wipe(target, 1);
            return;
        }
        apply_theme(s.night);
    }
    if (target == s.night) {
        // The target went back to the current theme in mid-wipe, so the layers are removed and the
        // old theme stays.
        if (s.switch_start_ms != 0) apply_theme(target);
        return;
    }
    if (s.switch_start_ms == 0) {
        // A change outside the window, such as one made in the settings, takes effect at once, as
        // does one without a context to draw in.
        if (!window || !s.context) {
            apply_theme(target);
            return;
        }
        // With nothing visible the start is put off. If the window passes meanwhile, the branch
        // above applies the theme directly.
        if (!s.hooks.any_document_shown()) return;
        s.switch_start_ms = s.last_tick_ms = s.hooks.ticks_ms();
    }
    const std::uint64_t now = s.hooks.ticks_ms();
    const std::uint64_t gap = now - s.last_tick_ms;
    // Moving the start by the whole gap leaves progress where the last tick had it: after a 2000
    // ms stall, both now and the start are 2000 ms later.
    if (gap > kStallMs) s.switch_start_ms += gap; // a stall does not advance the wipe
    s.last_tick_ms = now;
    float progress = float(double(now - s.switch_start_ms) / double(kSwitchMs));
    if (progress >= 1) {
        // The root takes the new theme while the overlays still cover the documents at progress 1;
        // the next ticks settle.
        finish_theme_switch(target);
        s.settle_ms = now;
        progress = 1;
    }
    draw_theme_wipe(target, progress);
}

} // namespace

// Shared and writable: load_theme_colors fills the values and reset_theme empties them.
std::array<ThemeProperty, kThemePropertyCount>& theme_properties() {
    static std::array<ThemeProperty, kThemePropertyCount> rows = make_rows();
    return rows;
}

ThemeHooks default_theme_hooks() {
    ThemeHooks h;
    h.ticks_ms = [] { return std::uint64_t(SDL_GetTicks()); };
    h.setting = [] { return config::settings().video.theme.get(); };
    // Without a game clock the result is empty, and time_of_day_minutes falls back to the system
    // time.
    h.game_minutes = [] { return std::optional<int>(); };
    h.os_minutes = [] {
        OSCalendarTimeObject calendar{};
        os_ticks_to_calendar(os_get_time(), &calendar);
        // Hour and minute are overridden separately, and a negative value means no override.
        const int hour = pc_override_hour >= 0 ? pc_override_hour : calendar.hour;
        const int minute = pc_override_minute >= 0 ? pc_override_minute : calendar.min;
        return hour * 60 + minute;
    };
    h.any_document_shown = [] { return nimbrel::ui::any_document_visible(); };
    return h;
}

// Empty hooks are replaced by the defaults, so the callers need no check before calling one.
void set_theme_hooks(const ThemeHooks& hooks) {
    ThemeHooks& h = state().hooks;
    const ThemeHooks defaults = default_theme_hooks();
    h.ticks_ms = hooks.ticks_ms ? hooks.ticks_ms : defaults.ticks_ms;
    h.setting = hooks.setting ? hooks.setting : defaults.setting;
    h.game_minutes = hooks.game_minutes ? hooks.game_minutes : defaults.game_minutes;
    h.os_minutes = hooks.os_minutes ? hooks.os_minutes : defaults.os_minutes;
    h.any_document_shown = hooks.any_document_shown ? hooks.any_document_shown : defaults.any_document_shown;
}

int time_of_day_minutes() {
    ThemeState& s = state();
    if (std::optional<int> game = s.hooks.game_minutes()) return *game;
    return s.hooks.os_minutes();
}

// Minutes since midnight: day runs from 360 to 1199, so 359 and 1200 are both night.
bool is_night_time(int minutes) { return minutes < 360 || minutes >= 1200; }

// The first five minutes after each change of theme: 1200 to 1204 and 360 to 364.
bool in_theme_switch_window(int minutes) {
    return (minutes >= 1200 && minutes < 1205) || (minutes >= 360 && minutes < 365);
}

// Builds a gradient whose alpha ramps between a and a + w, rising with keep and falling without.
// Stops are clamped to 0..1 and alpha is computed at the clamped stop, so a ramp that is partly
// outside keeps its slope: a = -0.25, w = 0.5 with keep gives alpha 80 at 0% and ff at 25%. w must
// not be zero, as it is a divisor.
std::string theme_wipe_mask(float a, float w, bool keep) {
    const float p0 = std::clamp(a, 0.0f, 1.0f), p1 = std::clamp(a + w, 0.0f, 1.0f);
    auto alpha = [&](float p) {
        const float t = std::clamp((p - a) / w, 0.0f, 1.0f);
        return int(std::lround(255.0f * (keep ? t : 1 - t)));
    };
    return fmt::format("linear-gradient(315deg, #000000{:02x} {:.2f}%, #000000{:02x} {:.2f}%)", alpha(p0), p0 * 100,
                       alpha(p1), p1 * 100);
}

ThemeMasks theme_wipe_masks(float x) {
    // Eases x and maps it to -0.5..1, so the ramp of width 0.5 starts and ends outside the visible
    // range. At x = 0 the document is fully opaque, at x = 1 the overlay is, and at x = 0.5, e =
    // 0.25 puts the ramp between 25% and 75%.
    const float e = 1.5f * (3 - 2 * x) * x * x - 0.5f;
    return {theme_wipe_mask(e, 0.5f, true), theme_wipe_mask(e, 0.5f, false)};
}

// Reads both sets of colours from the stylesheet through a temporary document that wears each
// theme class in turn. If it cannot be loaded, the present values stay.
void load_theme_colors(Rml::Context* context) {
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(
        "<rml><head>\n        <link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />\n        </head><body /></rml>",
        "[document from memory]");
    if (!doc) return;
    // Goes through a real colour property so that the variable can be read back as a resolved
    // colour.
    doc->SetProperty("background-color", "var(--color-background)");
    for (int look = 0; look < 2; ++look) {
        doc->SetClassNames(look == 0 ? "theme-day" : "theme-night");
        // The new class must be resolved before the properties are read, or the second pass would
        // still see the day values.
        doc->UpdateDocument();
        for (ThemeProperty& row : theme_properties())
            if (const Rml::Property* p = doc->GetProperty(row.name)) (look == 0 ? row.day : row.night) = p->ToString();
        const Rml::Property* background = doc->GetProperty("background-color");
        Rml::Colourb c(0, 0, 0, 255);
        if (background && background->unit == Rml::Unit::COLOUR) c = background->value.Get<Rml::Colourb>();
        state().background[look] = {c.red, c.green, c.blue, c.alpha};
    }
    doc->Close();
}

void apply_theme_values(Rml::Element* element, bool night) {
    for (const ThemeProperty& row : theme_properties()) element->SetProperty(row.name, night ? row.night : row.day);
}

// Like draw_theme_wipe, marks layers of closed documents before they are destroyed.
void clear_theme_wipe() {
    ThemeState& s = state();
    const std::vector<Rml::ElementDocument*> documents = theme_documents();
    for (const auto& layer : s.layers)
        if (!contains(documents, layer->target)) layer->mask_set = false;
    s.layers.clear();
}

// Null for overlays and for documents without a layer. The pointer is valid only until the layer
// is removed from the list.
ThemeWipeLayer* find_wipe_layer(Rml::ElementDocument* document) {
    for (const auto& layer : state().layers)
        if (layer->target == document) return layer.get();
    return nullptr;
}

void bind_theme(Rml::Context* context) {
    ThemeState& s = state();
    if (!context || context == s.context) return;
    for (const auto& layer : s.layers) {
        // These layers belong to the previous context, so their overlay pointers are dropped
        // before the layers are destroyed.
        layer->overlay = nullptr;
        layer->mask_set = false;
    }
    s.layers.clear();
    s.context = context;
    // Must come before the first tick, which may apply these values.
    load_theme_colors(context);
    context->GetRootElement()->SetProperty("color", "var(--color-text)");
    if (!s.started) tick_theme();
    // Needed even after a tick, because finish_theme_switch writes nothing when the theme is
    // unchanged, as on a first start by day.
    apply_theme_values(context->GetRootElement(), s.night);
}

void unbind_theme() {
    // Runs while the context is still set, since the list of open documents is taken from it.
    clear_theme_wipe();
    state().context = nullptr;
}

void tick_theme() {
    update_theme();
    ThemeState& s = state();
    // Recorded after the update, so a document shown before the next tick counts as new then.
    theme_documents(s.documents);
    shown_documents(s.documents, s.last_shown);
}

// The first call may come before any tick, so it runs one to settle which theme applies. During a
// wipe the result is the old theme's background.
ThemeColor theme_colors() {
    if (!state().started) tick_theme();
    return state().background[state().night ? 1 : 0];
}

std::uint32_t theme_background_rgba() {
    const ThemeColor c = theme_colors();
    // Red is in the highest byte: 12, 34, 56 and ff in hex give 123456ff.
    return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
}

bool theme_is_night() { return state().night; }
// Empty unless the last tick drew a wipe; it reads 1 while settling.
std::optional<float> theme_wipe_progress() { return state().progress; }

// Returns to the state before the first tick but keeps the hooks. The colour values stay empty
// until a context is bound again.
void reset_theme() {
    unbind_theme();
    ThemeState& s = state();
    s.background[0] = s.background[1] = ThemeColor{};
    s.night = s.started = false;
    s.switch_start_ms = s.last_tick_ms = s.settle_ms = 0;
    s.last_shown.clear();
    s.documents.clear();
    s.progress.reset();
    for (ThemeProperty& row : theme_properties()) row.day = row.night = "";
}

} // namespace hmts::ui
