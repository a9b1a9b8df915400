#include "framework/ui/nav_input.h"

#include "console/rmlui/backend.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"

#include <SDL3/SDL_timer.h>

namespace nimbrel::ui {

namespace {
double sdl_seconds() { return double(SDL_GetTicksNS()) / 1e9; }

struct NavModule {
    double (*clock)() = &sdl_seconds;
    NavOptions options;
    double last_frame = 0;
    bool has_last_frame = false;
};
NavModule& nav() {
    static NavModule m;
    return m;
}
} // namespace

void set_nav_clock(double (*clock)()) { nav().clock = clock ? clock : &sdl_seconds; }
double nav_now() { return nav().clock(); }

void start_nav_input() {}

void stop_nav_input() {
    vantor::rmlui::set_input_layer(0);
    reset_nav_input();
}

void reset_nav_input() {}

void set_nav_options(const NavOptions& options) { nav().options = options; }

void nav_frame() {
    if (!vantor::rmlui::get_context()) {
        reset_nav_input();
        nav().has_last_frame = false;
        return;
    }
    nav().last_frame = nav_now();
    nav().has_last_frame = true;
}

void dispatch_nav_command(NavCommand command) {
    Rml::Context* context = vantor::rmlui::get_context();
    if (!context) return;
    Rml::Element* target = nullptr;
    if (command == NavMenu) {
        Document* top = top_document();
        target = top ? top->element() : nullptr;
    } else {
        context->ProcessMouseLeave();
        target = context->GetFocusElement();
    }
    if (!target) return;
    Rml::Dictionary parameters;
    parameters["command"] = int(command);
    target->DispatchEvent("navcommand", parameters, true, true);
}

bool is_text_input() {
    Rml::Context* context = vantor::rmlui::get_context();
    Rml::Element* focused = context ? context->GetFocusElement() : nullptr;
    if (!focused) return false;
    if (focused->GetTagName() == "textarea") return true;
    if (focused->GetTagName() != "input") return false;
    const std::string type = focused->GetAttribute<std::string>("type", "text");
    return type == "text" || type == "password" || type == "number";
}

} // namespace nimbrel::ui
