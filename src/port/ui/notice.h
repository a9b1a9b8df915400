// Messages the program tells the player once: each shows in a modal with one OK button as soon
// as the interface host runs its next update, over whatever is shown then. Main thread only.
#pragma once

#include <cstddef>
#include <string>

namespace hmts::ui {

// `title` and `body` are plain text (escaped when shown).
void show_notice(std::string title, std::string body);
// Pushes the notices waiting; the host's update calls it.
void push_pending_notices();
// Notices waiting to be shown.
std::size_t pending_notices();

} // namespace hmts::ui
