/*
 * Turns a folder tree into registrations in two passes. The first walks the tree and collects
 * files by kind, extension and place, without opening them. The candidates are then sorted by
 * relative path, and the second pass parses each name into a key, probes the header and registers
 * the first sound file of each key. Unreadable entries and unsound files are logged and passed
 * over.
 */
#include "console/texture/pack_scan.h"

#include "console/fs/file_access.h"
#include "console/log/log.h"
#include "console/texture/image_probe.h"

#include <algorithm>
#include <unordered_set>

namespace vantor::texture {

namespace {

namespace stdfs = std::filesystem;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool iequal_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

int compare_element(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so the bytes of multi-byte UTF-8 characters sort after ASCII
        // whether or not char is signed.
        auto x = uint8_t(lower(a[i])), y = uint8_t(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    for (size_t i = 0; i < n; ++i) {
        auto x = uint8_t(a[i]), y = uint8_t(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

struct ScanEntry {
    stdfs::path path;
    std::vector<std::string> elements;
};

} // namespace

bool is_mip_file_stem(std::string_view stem) {
    size_t end = stem.size(), digits = end;
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    // Here digits is the index where the trailing digits start. For "tex_mip12" it is 7 and the
    // four characters before it are "_mip"; "tex_mip" has no digits and is no mip file. The test
    // against 4 keeps the subtraction below from wrapping.
    if (digits == end || digits < 4) return false;
    return stem.substr(digits - 4, 4) == "_mip";
}

// Works on whole path elements, so "a/dumps2" is not within "a/dumps", while the folder itself
// counts as inside. The test is purely lexical: links and dot elements are not resolved.
bool is_within_folder(const stdfs::path& path, const stdfs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end()) return false;
        if (!iequal_text(fs::path_to_utf8(*f), fs::path_to_utf8(*p))) return false;
    }
    return true;
}

std::vector<std::string> relative_elements(const stdfs::path& file, const stdfs::path& pack) {
    std::vector<std::string> out;
    stdfs::path relative = file.lexically_relative(pack);
    // No relative path can be formed when, for example, the roots differ. The file name then
    // stands alone, which keeps the list non-empty for the back() call in scan_pack.
    if (relative.empty()) relative = file.filename();
    for (const auto& element : relative) out.push_back(fs::path_to_utf8(element));
    return out;
}

bool elements_before(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int c = compare_element(a[i], b[i]);
        if (c != 0) return c < 0;
    }
    return a.size() < b.size();
}

std::vector<RegistrationHandle> scan_pack(const stdfs::path& pack, int32_t priority) {
    std::vector<RegistrationHandle> handles;
    if (pack.empty() || !fs::create_directory(pack)) return handles;
    const stdfs::path dumps = dump_folder();
    if (dumping_enabled() && !fs::create_directory(dumps)) return handles;

    std::vector<ScanEntry> entries;
    std::error_code ec;
    auto options =
        stdfs::directory_options::follow_directory_symlink | stdfs::directory_options::skip_permission_denied;
    stdfs::recursive_directory_iterator it(pack, options, ec), end;
    if (ec) {
        log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: cannot read pack folder {}: {}",
               fs::path_to_utf8(pack), ec.message());
    }
    // The error code is tested beside the end iterator, since a failed step ends the walk. Files
    // collected before the failure are still sorted and registered.
    for (; !ec && it != end; it.increment(ec)) {
        const stdfs::directory_entry& entry = *it;
        std::error_code status_error;
        stdfs::file_status status = entry.status(status_error);
        // A dangling link is let through without a warning; the regular-file test below drops it.
        if (status_error && status_error != std::errc::no_such_file_or_directory) {
            // An unreadable entry is skipped; the scan goes on with the rest of the pack.
            log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: skipped {}: {}",
                   fs::path_to_utf8(entry.path()), status_error.message());
            continue;
        }
        if (!stdfs::is_regular_file(status) || is_within_folder(entry.path(), dumps)) continue;
        std::string name = fs::path_to_utf8(entry.path().filename());
        if (!has_image_extension(name)) continue;
        if (is_mip_file_stem(fs::path_to_utf8(entry.path().stem()))) continue;
        entries.push_back({entry.path(), relative_elements(entry.path(), pack)});
    }
    if (ec) {
        log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: pack scan of {} ended early: {}",
               fs::path_to_utf8(pack), ec.message());
    }
    std::sort(entries.begin(), entries.end(),
              [](const ScanEntry& a, const ScanEntry& b) { return elements_before(a.elements, b.elements); });

    std::unordered_set<TextureKey, TextureKeyHash> seen;
    for (const auto& entry : entries) {
        auto key = parse_file_name(entry.elements.back());
        // Names that do not parse and later files of a registered key are dropped without a
        // message.
        if (!key || seen.count(*key)) continue;
        // A file that cannot be a replacement is named and the next file of its key may serve.
        if (auto problem = image_file_problem(entry.path)) {
            log_at(modules::texture, VANTOR_LOG_WARNING, "texture_replacement: skipped {}: {}",
                   fs::path_to_utf8(entry.path), *problem);
            continue;
        }
        seen.insert(*key);
        handles.push_back(register_file(*key, entry.path, priority));
    }
    log_at(modules::texture, VANTOR_LOG_INFO, "Loaded {} texture replacement registrations from {}", handles.size(),
           fs::path_to_utf8(pack));
    return handles;
}

void load_pack(const stdfs::path& pack, std::vector<RegistrationHandle>& handles, int32_t priority) {
    // Withdrawal comes first, so for a while neither set is registered, and a scan that fails
    // leaves the list empty.
    unregister_all(handles);
    handles = scan_pack(pack, priority);
}

} // namespace vantor::texture
