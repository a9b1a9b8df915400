// The small JSON file beside a partial download that records what is being downloaded,
// so that a later request may continue it with a range request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http::detail {

inline constexpr std::string_view resume_metadata_suffix = ".nimbrel-resume.json";

struct ResumeMetadata {
    std::string validator_header; // "ETag" or "Last-Modified"
    std::string validator_value;
    std::optional<std::uint64_t> expected_size;
};

// The destination's path text followed by ".nimbrel-resume.json".
std::filesystem::path resume_metadata_path(const std::filesystem::path& destination);

// The metadata when the file is readable, of version 1, for exactly this URL, of identity
// coding, with a usable validator and an expected size not below `partial_size`.
std::optional<ResumeMetadata> read_resume_metadata(const std::filesystem::path& metadata_path, std::string_view url,
                                                   std::uint64_t partial_size);

// Written to "<metadata>.tmp" and moved over the metadata file. False: `error` holds why.
bool write_resume_metadata(const std::filesystem::path& metadata_path, std::string_view url,
                           std::string_view validator_header, std::string_view validator_value,
                           std::optional<std::uint64_t> expected_size, std::string& error);

// True also when there was nothing to remove.
bool remove_resume_metadata(const std::filesystem::path& metadata_path, std::string& error);
// Removes the file, ignoring every failure.
void discard_file(const std::filesystem::path& path);
// The path as UTF-8 text, the form file locations take.
std::string path_text(const std::filesystem::path& path);

} // namespace nimbrel::http::detail
