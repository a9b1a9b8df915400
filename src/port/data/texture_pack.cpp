/*
 * Finds the texture pack folder and hands it, with one list of replacements shared by the whole
 * process, to the texture layer's hooks. load_pack takes the folder from pack_folder and passes it
 * to load_pack_from, which either calls the load hook or, when the folder can't be used, empties
 * the list through clear_pack. Each hook is tested before its call, so the code also runs with
 * none set.
 */
#include "port/data/texture_pack.h"

#include "framework/files/utf8_path.h"
#include "framework/log/log.h"
#include "port/data/data_folders.h"

#include <system_error>

namespace hmts::textures {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kCategory = "hmts::textures";
constexpr const char* kFolderName = "texture_pack";

std::vector<TextureReplacement>& replacements() {
    static std::vector<TextureReplacement> list;
    return list;
}

using nimbrel::fs::utf8;

} // namespace

stdfs::path resolve_pack_folder(const stdfs::path& data_root) {
    std::vector<stdfs::path> candidates{data_root / kFolderName};
    std::error_code ec;
    stdfs::path cwd = stdfs::current_path(ec);
    if (!ec) candidates.push_back(cwd / kFolderName);
    candidates.push_back(data::executable_path(kFolderName));
    for (const auto& c : candidates) {
        // An error here counts as "no", so an unreadable candidate is passed over and the search
        // goes on.
        if (stdfs::is_directory(c, ec)) return c;
    }
    return candidates.front();
}

stdfs::path pack_folder() {
    // The static keeps the first answer: a data root changed later in the run doesn't move the
    // pack folder.
    static const stdfs::path folder = resolve_pack_folder(data::data_location().active_root());
    return folder;
}

void load_pack() { load_pack_from(pack_folder()); }

void load_pack_from(const stdfs::path& folder) {
    std::error_code ec;
    stdfs::file_status st = stdfs::status(folder, ec);
    if (ec || !stdfs::is_directory(st)) {
        clear_pack();
        if (ec) {
            nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Could not inspect {}: {}", utf8(folder),
                              ec.message());
        } else {
            nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Texture pack directory not found: {}",
                              utf8(folder));
        }
        return;
    }
    if (services().texture_load_pack) services().texture_load_pack(folder, replacements());
    nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Loaded {} texture replacement(s) from {}",
                      replacements().size(), utf8(folder));
}

std::size_t replacement_count() { return replacements().size(); }

void clear_pack() {
    // The hook must see the list while it still holds its entries; cleared first, it would have
    // nothing to release.
    if (services().texture_release) services().texture_release(replacements());
    replacements().clear();
    replacements().shrink_to_fit();
}

} // namespace hmts::textures
