// The save layer over a temporary data folder: while it lives the layer starts afresh and its
// paths resolve under "data" of the folder; afterwards the layer, its host and its game services
// are back to their defaults.
#pragma once

#include <string>
#include <vector>

#include "port/save/save_host.h"
#include "support/test_paths.h"

namespace orv::game_test {

class SaveFolder {
public:
    explicit SaveFolder(const std::string& name);
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    // A path under the data folder.
    std::string data(const std::string& relative) const;
    // The town saves the player was told about as kept (a save refused for them).
    const std::vector<std::string>& told() const { return host_.told; }

private:
    class Host : public hmts::save::SaveHost {
    public:
        explicit Host(std::string folder) : folder_(std::move(folder)) {}
        bool resolve_data_path(const char* relative, char* buffer, std::size_t capacity) override;
        void tell_home_town_kept(const char* path) override { told.emplace_back(path); }
        std::vector<std::string> told;

    private:
        std::string folder_;
    };
    orv::test::TempDir dir_;
    Host host_;
};

} // namespace orv::game_test
