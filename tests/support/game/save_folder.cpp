/*
 * Points the save layer at a host that joins relative paths onto the data directory of a temporary
 * folder, and detaches it again on destruction.
 */
#include "support/game/save_folder.h"

#include "port/save/game_services.h"
#include "port/save/home_town.h"

namespace orv::game_test {

bool SaveFolder::Host::resolve_data_path(const char* relative, char* buffer, std::size_t capacity) {
    return hmts::save::join_path(folder_.c_str(), relative, buffer, capacity);
}

SaveFolder::SaveFolder(const std::string& name) : dir_(name), host_((dir_ / "data").string()) {
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(&host_);
}

SaveFolder::~SaveFolder() {
    hmts::save::reset_save_layer();
    // host_ dies right after this body, so the layer must not keep its address.
    hmts::save::set_save_host(nullptr);
    hmts::save::set_game_services(nullptr);
}

std::string SaveFolder::data(const std::string& relative) const { return (dir_ / "data" / relative).string(); }

} // namespace orv::game_test
