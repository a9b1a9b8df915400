/*
 * Keeps the JSON record that ties a partial download to its URL and validator. The reader returns
 * nothing when a required member is absent or unfit, so a doubtful record means no resume and not
 * an error. The writer produces exactly the member names and type words the reader looks for, so
 * the two must change together. Writing goes through a temporary file, while the removal helpers
 * differ in whether a failure is reported.
 */
#include "framework/http/resume_metadata.h"

#include "framework/files/atomic_file.h"
#include "framework/files/utf8_path.h"
#include "framework/files/json_bounds.h"
#include "framework/files/replace_file.h"
#include "framework/fs/file.h"
#include "framework/http/headers.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace nimbrel::http::detail {

namespace {

using nlohmann::json;

// A string member, empty when absent; nothing when present with another type.
std::optional<std::string> string_member(const json& object, const char* key) {
    // Callers need no separate test for absence: an empty encoding, type or value fails their
    // checks just as a wrong one does.
    const auto it = object.find(key);
    if (it == object.end()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::filesystem::path resume_metadata_path(const std::filesystem::path& destination) {
    std::filesystem::path path = destination;
    // The += operator appends to the file name without a separator, so "a.zip" gives a sibling
    // file and not an entry below "a.zip".
    path += std::string(resume_metadata_suffix);
    return path;
}

std::optional<ResumeMetadata> read_resume_metadata(const std::filesystem::path& metadata_path, std::string_view url,
                                                   std::uint64_t partial_size) {
    const fs::ReadResult read = fs::read_all(path_text(metadata_path));
    if (read.status != fs::Status::ok) return std::nullopt;
    json root;
    try {
        root = nimbrel::fs::parse_json_bounded(
            std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()), false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!root.is_object()) return std::nullopt;

    if (const auto it = root.find("version"); it != root.end()) {
        // The type is tested first because get would throw on a string, and this is outside the
        // try. A version written as 1.0 is a float and is refused.
        if (!it->is_number_integer() || it->get<std::int64_t>() != 1) return std::nullopt;
    } else {
        return std::nullopt; // absent counts as version 0
    }
    const auto stored_url = string_member(root, "url");
    // A URL whose invalid UTF-8 was replaced on writing no longer matches here, so its record is
    // not used.
    if (!stored_url || *stored_url != url) return std::nullopt;
    const auto encoding = string_member(root, "encoding");
    if (!encoding || *encoding != "identity") return std::nullopt;

    const auto validator = root.find("validator");
    if (validator == root.end() || !validator->is_object()) return std::nullopt;
    const auto type = string_member(*validator, "type");
    const auto value = string_member(*validator, "value");
    if (!type || !value || value->empty()) return std::nullopt;

    ResumeMetadata metadata;
    if (*type == "etag") {
        // A weak tag such as W/"abc" promises only equivalent content, while joining two byte
        // ranges needs identical bytes.
        if (!is_strong_etag(*value)) return std::nullopt;
        metadata.validator_header = "ETag";
    } else if (*type == "last-modified") {
        metadata.validator_header = "Last-Modified";
    } else {
        return std::nullopt;
    }
    metadata.validator_value = *value;

    // A missing, negative or fractional size does not void the record; the size just stays
    // unknown.
    if (const auto it = root.find("expectedSize"); it != root.end() && it->is_number_unsigned()) {
        metadata.expected_size = it->get<std::uint64_t>();
        // A partial file of 1200 bytes cannot belong to a body of 1000. Equal sizes pass, as the
        // file may simply be complete.
        if (*metadata.expected_size < partial_size) return std::nullopt;
    }
    return metadata;
}

bool write_resume_metadata(const std::filesystem::path& metadata_path, std::string_view url,
                           std::string_view validator_header, std::string_view validator_value,
                           std::optional<std::uint64_t> expected_size, std::string& error) {
    json root = json::object();
    root["version"] = 1;
    root["url"] = std::string(url);
    root["encoding"] = "identity";
    // Each inner pair starts with a string, so nlohmann builds an object and not an array. Any
    // header other than exactly "ETag" is recorded as last-modified.
    root["validator"] = {{"type", validator_header == "ETag" ? "etag" : "last-modified"},
                         {"value", std::string(validator_value)}};
    if (expected_size) root["expectedSize"] = *expected_size;
    // Invalid UTF-8 in the URL or validator is replaced rather than thrown on.
    const std::string text = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    std::filesystem::path temporary = metadata_path;
    // The temporary sits beside the metadata file, so moving it into place stays within one
    // directory.
    temporary += ".tmp";
    fs::AtomicFile file = fs::AtomicFile::create_at(metadata_path, temporary);
    if (!file.is_open()) {
        error = "Failed to create download resume metadata: " + file.error();
        return false;
    }
    if (!file.write(text)) {
        error = "Failed to write download resume metadata: " + file.error();
        return false;
    }
    if (!file.commit()) {
        error = (file.failed_stage() == fs::AtomicFile::Stage::replace ? "Failed to install download resume metadata: "
                                                                       : "Failed to write download resume metadata: ") +
                file.error();
        return false;
    }
    return true;
}

bool remove_resume_metadata(const std::filesystem::path& metadata_path, std::string& error) {
    std::error_code ec;
    std::filesystem::remove(metadata_path, ec);
    // A missing file already is the wanted state, so it counts as success even if an error code is
    // set for it.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        error = "Failed to remove download resume metadata: " + ec.message();
        return false;
    }
    return true;
}

std::string path_text(const std::filesystem::path& path) { return fs::utf8(path); }

void discard_file(const std::filesystem::path& path) {
    // The error_code overload reports failures here instead of throwing them.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace nimbrel::http::detail
