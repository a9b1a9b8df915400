/*
 * Shows a modal list of card B's towns and passes the player's answer to a caller that polls for
 * it. open_town_select pushes the modal, whose constructor marks the shared state pending; a town
 * button or a cancel then sets the answer and hides the modal. poll_town_select hands that answer
 * over once and closes the channel. The state, the index and the current modal are shared by the
 * whole file, so only one modal can await an answer at a time.
 */
#include "port/town_select/town_select.h"

#include "framework/ui/button.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/window.h"
#include "port/input/game_charset.h"
#include "port/save/travel.h"
#include "port/ui/catalog.h"
#include "port/ui/host.h"
#include "port/ui/scrolling_background.h"

#include <SDL3/SDL_timer.h>

#include <memory>
#include <utility>
#include <vector>

namespace hmts::ui {

namespace {

class TownSelectModal;

// Closed also covers a cancelled choice, which is why poll_town_select reports it as 2.
TownSelectState town_select_state = TownSelectClosed;
std::int32_t town_select_index = -1;
// Does not own the modal. It becomes null as soon as an answer is given, even if the hidden modal
// still exists.
TownSelectModal* current_town_select = nullptr;

// Presses on a town are ignored for this long after opening: at 399 ms nothing happens, at 400 ms
// the choice counts. Cancelling is not delayed.
constexpr std::uint64_t kChooseGuardMs = 400;

// Each function left unset here falls back to the real card list, clock or host check.
TownSelectWorld& world() {
    static TownSelectWorld w;
    return w;
}

int listed_towns() { return world().listed_towns ? world().listed_towns() : pc_card_b_listed_towns(); }

// Gives nullopt for an index outside the list. The file name is copied into a string, so the entry
// does not depend on the list's storage.
std::optional<TownEntry> town_entry(int index) {
    if (world().town_entry) return world().town_entry(index);
    TownEntry entry;
    const char* file_name = nullptr;
    if (!pc_card_b_town_entry(index, &file_name, entry.name, &entry.visitable)) return std::nullopt;
    entry.file_name = file_name ? file_name : "";
    return entry;
}

bool host_running() { return world().host_active ? world().host_active() : host_active(); }
std::uint64_t ticks() { return world().ticks ? world().ticks() : SDL_GetTicks(); }

void close_channel() {
    town_select_state = TownSelectClosed;
    town_select_index = -1;
}

class TownSelectModal : public nimbrel::ui::WindowSmall {
public:
    explicit TownSelectModal(int count)
        : WindowSmall(Props{"modal",
                            {"res/rml/town_select.rcss", "res/rml/scrolling_background.rcss"},
                            [](Rml::Element* parent) -> std::unique_ptr<nimbrel::ui::Component> {
                                return ScrollingBackground::create(parent);
                            }}) {
        using nimbrel::ui::append_element;
        using nimbrel::ui::escape_rml;
        if (Rml::Element* frame = window_element()) {
            frame->SetClass("light", true);
            frame->SetClass("town-select", true);
        }
        Rml::Element* box = dialog();
        Rml::Element* header = append_element(box, "modal-header");
        if (header) header->SetClass("modal-header", true);
        if (Rml::Element* title = append_element(header, "modal-title")) {
            title->SetClass("modal-title", true);
            title->SetInnerRML(escape_rml(translate("town_select.title")));
        }
        if (Rml::Element* icon = append_element(header, "icon")) icon->SetClass("train", true);
        if (Rml::Element* body = append_element(box, "modal-body")) {
            body->SetClass("modal-body", true);
            body->SetInnerRML(escape_rml(translate("town_select.prompt")));
        }
        Rml::Element* list = append_element(box, "div");
        if (list) list->SetClass("town-list", true);
        for (int i = 0; i < count; ++i) {
            std::optional<TownEntry> entry = town_entry(i);
            // A skipped entry makes button positions differ from list indices, so the handler
            // below captures i, not the position in `buttons`.
            if (!entry) continue;
            auto button = std::make_unique<nimbrel::ui::Button>(list, "");
            if (Rml::Element* element = button->element()) {
                if (Rml::Element* name = append_element(element, "div")) {
                    name->SetClass("town-name", true);
                    // Names are escaped because the element parses its text as markup.
                    name->SetInnerRML(escape_rml(town_display_name(*entry)));
                }
                if (Rml::Element* file = append_element(element, "div")) {
                    file->SetClass("town-file", true);
                    file->SetInnerRML(escape_rml(entry->file_name));
                }
            }
            // A damaged town stays visible but cannot be chosen.
            if (!entry->visitable) button->set_disabled(true);
            button->on_pressed([this, i] { choose(i); });
            buttons.push_back(std::move(button));
        }
        Rml::Element* actions = append_element(box, "modal-actions");
        if (actions) actions->SetClass("modal-actions", true);
        auto cancel_button = std::make_unique<nimbrel::ui::Button>(actions, translate("common.cancel"));
        if (cancel_button->element()) cancel_button->element()->SetClass("modal-btn", true);
        cancel_button->on_pressed([this] { cancel(); });
        // Cancel goes in last, so moving down ends on it, and it is there even if no town entry
        // could be read.
        buttons.push_back(std::move(cancel_button));
        town_select_state = TownSelectPending;
        town_select_index = -1;
        current_town_select = this;
        opened_at = ticks();
        nimbrel::ui::play_sound(nimbrel::ui::sound::kOpen);
    }

    // If the modal goes away unanswered, the channel is closed so that the poller gets 2 instead
    // of waiting on a pending state. After a choice the pointer no longer matches and the answer
    // is kept.
    ~TownSelectModal() override {
        if (current_town_select == this) {
            close_channel();
            current_town_select = nullptr;
        }
        buttons.clear();
    }

    bool focus_default() override {
        for (auto& button : buttons)
            if (button->focus()) return true;
        return false;
    }

    // Left and right are consumed without effect. Up and down start at the button holding the
    // event's target, or use the default focus when there is none.
    bool handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) override {
        switch (command) {
        case nimbrel::ui::NavBack:
        case nimbrel::ui::NavMenu:
            nimbrel::ui::play_sound(nimbrel::ui::sound::kBack);
            cancel();
            return true;
        case nimbrel::ui::NavLeft:
        case nimbrel::ui::NavRight: return true;
        case nimbrel::ui::NavUp:
        case nimbrel::ui::NavDown: {
            const int direction = command == nimbrel::ui::NavUp ? -1 : 1;
            const int count = int(buttons.size());
            int found = -1;
            for (int i = 0; i < count; ++i)
                if (buttons[i]->contains(event.GetTargetElement())) {
                    found = i;
                    break;
                }
            if (found < 0) return focus_default();
            // Steps past buttons that refuse focus and does not wrap: with three towns and cancel,
            // down from index 1 tries 2, then 3, and down from 3 moves nothing.
            for (int i = found + direction; i >= 0 && i < count; i += direction)
                if (buttons[i]->focus()) {
                    nimbrel::ui::play_sound(nimbrel::ui::sound::kFocusMove);
                    break;
                }
            return true;
        }
        default: return false;
        }
    }

private:
    void choose(int index) {
        if (ticks() - opened_at < kChooseGuardMs || current_town_select != this) return;
        town_select_index = index;
        town_select_state = TownSelectChosen;
        // Cleared before hiding so that the destructor does not wipe the answer, and so that a
        // second press is ignored.
        current_town_select = nullptr;
        hide(true);
        nimbrel::ui::refocus_top();
    }

    void cancel() {
        if (current_town_select != this) return;
        close_channel();
        current_town_select = nullptr;
        hide(true);
        nimbrel::ui::refocus_top();
    }

    std::vector<std::unique_ptr<nimbrel::ui::Button>> buttons;
    std::uint64_t opened_at = 0;
};

} // namespace

void set_town_select_world(TownSelectWorld w) { world() = std::move(w); }

// Returns 1 only when a modal was pushed. An open modal is checked for before the channel is
// closed, so a repeated call cannot discard its pending state, while an old unread answer is
// dropped.
int open_town_select() {
    const int count = listed_towns();
    if (current_town_select) return 0;
    close_channel();
    if (count <= 0 || !host_running()) return 0;
    nimbrel::ui::push_document(std::make_unique<TownSelectModal>(count), true, false);
    return 1;
}

// Returns 0 while waiting, 1 for a chosen town and 2 for anything else, including when no modal
// was opened. Reading consumes the answer: a second poll after a 1 gives 2, with index -1.
int poll_town_select(int* index) {
    if (town_select_state == TownSelectPending) return 0;
    const int answer = town_select_state == TownSelectChosen ? 1 : 2;
    if (index) *index = answer == 1 ? town_select_index : -1;
    close_channel();
    return answer;
}

// Trailing 0x20 bytes are padding: three letters followed by five of them shorten the length from
// 8 to 3. A name made only of padding gives the "unknown" text.
std::string town_display_name(const TownEntry& entry) {
    if (!entry.visitable) return translate("town_select.damaged");
    int length = 8;
    while (length > 0 && entry.name[length - 1] == 0x20) --length;
    std::string out;
    for (int i = 0; i < length; ++i) {
        std::string_view text = pc_game_text_to_utf8(entry.name[i]);
        // A byte with no text form shows as "?" so that it does not vanish from the name.
        out += text.empty() ? std::string_view("?") : text;
    }
    return out.empty() ? translate("common.unknown") : out;
}

} // namespace hmts::ui
