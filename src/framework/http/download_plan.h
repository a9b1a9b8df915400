// The rules by which a download decides whether it may resume, what it asks the server
// for, and whether the server's answer fits the question.
//
// A download is written into a partial file beside its destination ("<destination>.nimbrel-part")
// and moved over the destination only when the reply succeeded, so an error page or a broken
// transfer never replaces what the destination held.
#pragma once

#include "framework/http/request.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::http::detail {

inline constexpr std::string_view partial_file_suffix = ".nimbrel-part";

struct Download {
    std::filesystem::path destination;   // empty for an in-memory request
    std::filesystem::path partial_path;  // destination + ".nimbrel-part"
    std::filesystem::path metadata_path; // destination + ".nimbrel-resume.json"
    std::string url;
    std::string validator_header; // from the metadata: "ETag" or "Last-Modified"
    std::string validator_value;
    std::optional<std::uint64_t> expected_size;
    std::uint64_t existing_size = 0; // size of the partial file when the request began
    bool writes_file = false;        // a destination is given and the method has a body (not Head)
    bool resume_eligible = false;
    bool metadata_valid = false;
    std::string error; // preparation failure; no attempt is made
};

enum class PlanKind : int32_t {
    Buffered = 0, // no file: the body stays in memory
    Fresh = 1,    // write the partial file from the start
    Append = 2,   // append to the partial file
    Complete = 3, // the partial file is already whole
    Reject = 4,   // the response does not fit the request (a resumed attempt is repeated)
    Failed = 5,   // an error reply: nothing is written and the request fails
};

struct DownloadPlan {
    PlanKind kind = PlanKind::Buffered;
    std::optional<std::uint64_t> expected_size;
    std::string message; // Reject and Failed only
};

std::filesystem::path partial_file_path(const std::filesystem::path& destination);

Download prepare_download(const Request& request);
Headers build_transport_headers(const Request& request, const Download& download, bool resume);
DownloadPlan plan_download(const Download& download, int32_t status, const Headers& headers, bool resume);

// The size of a file; 0 when it or a folder on its path does not exist.
std::optional<std::uint64_t> file_size_or_zero(const std::filesystem::path& path, std::string& error);

} // namespace nimbrel::http::detail
