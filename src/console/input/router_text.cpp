/*
 * Decides which text session owns the keyboard and keeps the platform's text input in step with
 * it. Requests to begin, update or end a session change sessions_, and update_text_input() then
 * compares the wanted session with active_session_ and starts, adjusts or stops the backend.
 * Layers learn of state changes through queued events from the keyboard source. text_started_
 * guards the backend: it turns true only after a start that succeeded.
 */
#include <vector>

#include "console/input/router_impl.h"

namespace vantor::input {

void Router::set_session_state(std::uint64_t id, TextSession& session, std::int32_t state) {
    if (session.state == state) return;
    session.state = state;
    if (const InputSource* keyboard = find_source(builtin_ids_[1])) {
        queue_event(*keyboard, session.layer, TextSessionEvent{id, state}, false);
    }
}

void Router::end_session(std::uint64_t id, TextSession& session) {
    if (session.state != TextNone) set_session_state(id, session, TextNone);
}

std::uint64_t Router::begin_text(std::uint64_t layer, const TextInputOptions& options) {
    if (!live_layers_.contains(layer)) return 0;
    const std::uint64_t id = next_session_id_++;
    // Stored at once, even if the rest has to wait, so the new id already works with text_state()
    // and update_text().
    sessions_[id] = TextSession{layer, options, TextPending, true};
    run_or_defer([this, layer, id] {
        const bool live = live_layers_.contains(layer);
        std::vector<std::uint64_t> ended;
        for (auto& [sid, session] : sessions_) {
            if (session.layer != layer) continue;
            // A layer keeps its newest session. If 5 and 6 begin during one delivery, the change
            // for 5 spares 6 and the change for 6 then ends 5. If the layer has gone, nothing is
            // spared.
            if (sid >= id && live) continue;
            end_session(sid, session);
            // Erasing inside the loop would invalidate the iterator in use, so the ids are
            // collected first.
            ended.push_back(sid);
        }
        for (std::uint64_t sid : ended) sessions_.erase(sid);
    });
    return id;
}

bool Router::update_text(std::uint64_t session, const TextInputOptions& options) {
    if (!sessions_.contains(session)) return false;
    run_or_defer([this, session, options] {
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return;
        // Equal options are ignored, except after a failure, where the same options ask for
        // another try.
        if (it->second.options == options && it->second.state != TextFailed) return;
        it->second.options = options;
        it->second.dirty = true;
    });
    return true;
}

void Router::end_text(std::uint64_t session) {
    if (session == 0) return;
    run_or_defer([this, session] {
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return;
        end_session(session, it->second);
        sessions_.erase(it);
    });
}

std::int32_t Router::text_state(std::uint64_t session) const {
    auto it = sessions_.find(session);
    return it == sessions_.end() ? TextNone : it->second.state;
}

void Router::stop_text_backend() {
    if (text_started_ && backend_) {
        backend_->clear_composition();
        backend_->stop();
        const std::optional<TextInputArea> none;
        backend_->set_area(&none);
    }
    text_started_ = false;
}

void Router::update_text_input() {
    std::uint64_t selected = 0;
    if (window_focused_) {
        const InputSource* keyboard = find_source(builtin_ids_[1]);
        for (const Layer& layer : layers_) {
            if (!layer.enabled || layer.removed) continue;
            std::uint64_t newest = 0;
            for (const auto& [sid, session] : sessions_) {
                if (session.layer == layer.id && sid > newest) newest = sid;
            }
            if (newest != 0) {
                selected = newest;
                break;
            }
            // A layer that blocks the keyboard stops the search, so sessions below it can't be
            // selected. Its own session was checked first and still wins.
            if (layer.blocks_source && keyboard && layer.blocks_source(&keyboard->identity, layer.user_data)) {
                break;
            }
        }
    }

    const bool changed = selected != active_session_;
    if (changed) {
        // Half-composed text belongs to the old session and must not carry over. When nothing is
        // selected, stop_text_backend() clears it instead.
        if (selected != 0 && text_started_ && backend_) backend_->clear_composition();
        activation_time_ = now_ns();
        active_session_ = selected;
    }
    for (auto& [sid, session] : sessions_) {
        if (sid != selected && session.state != TextInactive) {
            set_session_state(sid, session, TextInactive);
        }
    }
    if (selected == 0) {
        stop_text_backend();
        return;
    }
    TextSession& session = sessions_[selected];
    // A failed session is no longer dirty, so it waits here for new options, regained focus, a new
    // backend or being selected again.
    if (!changed && !session.dirty) return;
    session.dirty = false;

    bool ok = true;
    const bool keep =
        text_started_ && applied_.kind == session.options.kind && applied_.multiline == session.options.multiline;
    // A running backend restarts only for another kind or multiline setting. If just the area
    // moved, set_area() below is enough.
    if (!keep) ok = backend_ != nullptr && backend_->start(&session.options);
    if (!ok) {
        stop_text_backend();
        set_session_state(selected, session, TextFailed);
        return;
    }
    if (changed || !text_started_ || session.options.area != applied_.area) {
        backend_->set_area(&session.options.area);
    }
    applied_ = session.options;
    text_started_ = true;
    set_session_state(selected, session, TextActive);
}

void Router::focus_gained() {
    run_or_defer([this] {
        window_focused_ = true;
        for (auto& [sid, session] : sessions_) session.dirty = true;
    });
}

void Router::focus_lost() {
    run_or_defer([this] {
        window_focused_ = false;
        // Keyboard, mouse and touch are reset, because their releases may go to another window.
        // Device sensors at index 0 and gamepads are left as they are.
        for (int i = 1; i <= 3; ++i) {
            if (InputSource* source = find_source(builtin_ids_[i])) reset_source(*source);
        }
    });
}

void Router::set_text_input_backend(detail::TextInputBackend* backend) {
    run_or_defer([this, backend] {
        // The old backend must be stopped before the pointer changes. This also clears
        // text_started_, which forces a full start on the new one.
        stop_text_backend();
        backend_ = backend;
        for (auto& [sid, session] : sessions_) session.dirty = true;
    });
}

void Router::text_window_destroyed() {
    run_or_defer([this] {
        stop_text_backend();
        active_session_ = 0;
        activation_time_ = now_ns();
        for (auto& [sid, session] : sessions_) end_session(sid, session);
        sessions_.clear();
        backend_ = nullptr;
    });
}

std::int32_t Router::cursor_wish() {
    const InputSource* mouse = find_source(builtin_ids_[2]);
    for (const Layer& layer : layers_) {
        if (!layer.enabled || layer.removed) continue;
        // A layer cut off from the mouse can't choose the cursor, and the search ends there with a
        // visible one, without asking the layers below.
        if (mouse && mouse->blocked_for(layer.id)) return CursorVisible;
        if (layer.cursor_mode) {
            const std::int32_t mode = layer.cursor_mode(layer.user_data);
            if (mode != CursorNoWish) return mode;
        }
    }
    return CursorVisible;
}

} // namespace vantor::input
