/*
 * Decides how a download uses the partial file left by an earlier attempt. prepare_download
 * records what is on disk, build_transport_headers turns that into request headers, and
 * plan_download compares the reply with the request and says what to do with the body. The last
 * two take the same Download and must get the same `resume` value, or a reply is judged against a
 * question that was not asked. Nothing here writes a file.
 */
#include "framework/http/download_plan.h"

#include "framework/http/headers.h"
#include "framework/http/resume_metadata.h"

#include <fmt/format.h>

#include <system_error>

namespace nimbrel::http::detail {

namespace {

DownloadPlan reject(std::string message) { return DownloadPlan{PlanKind::Reject, std::nullopt, std::move(message)}; }

// A validator header in the response must repeat the stored validator byte for byte.
bool validator_matches(const Download& download, const Headers& headers) {
    // A response that omits the validator passes; a repeated one that differs does not.
    if (download.validator_header.empty()) return true;
    const auto value = find_header(headers, download.validator_header);
    return !value || trim(*value) == download.validator_value;
}

DownloadPlan plan_resumed_416(const Download& download, const Headers& headers) {
    if (!validator_matches(download, headers)) return reject("Server changed the download validator during resume");
    const auto header = find_header(headers, "Content-Range");
    const ContentRange range = header ? parse_content_range(*header) : ContentRange{};
    if (!range.valid || range.first || !range.complete_length || *range.complete_length != download.existing_size ||
        (download.expected_size && *download.expected_size != *range.complete_length))
        return reject("Server rejected the download resume range");
    return DownloadPlan{PlanKind::Complete, range.complete_length, {}};
}

// Accepts a range that continues exactly where the partial file ends. With 500 bytes on disk,
// "bytes 500-999/1000" is appended, while "bytes 400-999/1000" would repeat bytes and is rejected.
// A total given as "*" is accepted as unknown.
DownloadPlan plan_resumed_206(const Download& download, const Headers& headers) {
    // Encoded bytes cannot be joined to the plain bytes already on disk.
    if (!is_identity_encoding(headers)) return reject("Server encoded a resumed response");
    const auto header = find_header(headers, "Content-Range");
    const ContentRange range = header ? parse_content_range(*header) : ContentRange{};
    bool fits = range.valid && range.first && range.last && *range.first == download.existing_size;
    if (fits && range.complete_length) {
        fits = *range.last < *range.complete_length &&
               (!download.expected_size || *download.expected_size == *range.complete_length);
    }
    if (!fits) return reject("Server returned an invalid download resume range");
    // The header may be absent, but if present it must parse and match the range: 500-999 needs
    // 999 - 500 + 1 = 500.
    if (find_header(headers, "Content-Length")) {
        const auto length = content_length(headers);
        if (!length || *length == 0 || *length != *range.last - *range.first + 1)
            return reject("Server returned an inconsistent download resume length");
    }
    if (!validator_matches(download, headers)) return reject("Server changed the download validator during resume");
    return DownloadPlan{PlanKind::Append, range.complete_length, {}};
}

bool is_success(int32_t status) { return status >= 200 && status <= 299; }

} // namespace

std::filesystem::path partial_file_path(const std::filesystem::path& destination) {
    std::filesystem::path path = destination;
    path += std::string(partial_file_suffix);
    return path;
}

std::optional<std::uint64_t> file_size_or_zero(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (!ec) return size;
    if (ec == std::errc::no_such_file_or_directory) return 0;
    error = ec.message();
    return std::nullopt;
}

Download prepare_download(const Request& request) {
    Download download;
    download.destination = request.destination;
    download.url = request.url;
    if (request.destination.empty()) return download;
    download.partial_path = partial_file_path(request.destination);
    download.metadata_path = resume_metadata_path(request.destination);
    // A HEAD reply has no body: it never touches the destination.
    download.writes_file = request.method != Method::Head;
    // A caller's own Range or If-Range asks for something other than the whole file, and an
    // encoding other than identity would make byte offsets refer to encoded data, so these
    // requests are not resumed.
    download.resume_eligible =
        request.method == Method::Get && !has_header(request, "Range") && !has_header(request, "If-Range") &&
        (!has_header(request, "Accept-Encoding") || has_header(request, "Accept-Encoding", "identity"));
    if (!download.resume_eligible) return download;

    std::string error;
    const auto size = file_size_or_zero(download.partial_path, error);
    if (!size) {
        download.error = "Failed to inspect download destination: " + error;
        return download;
    }
    download.existing_size = *size;
    // Without usable metadata metadata_valid stays false, and the download starts over despite the
    // bytes on disk.
    if (*size > 0) {
        if (auto metadata = read_resume_metadata(download.metadata_path, download.url, *size)) {
            download.metadata_valid = true;
            download.validator_header = std::move(metadata->validator_header);
            download.validator_value = std::move(metadata->validator_value);
            download.expected_size = metadata->expected_size;
        }
    }
    return download;
}

Headers build_transport_headers(const Request& request, const Download& download, bool resume) {
    Headers headers = request.headers;
    if (download.resume_eligible) {
        if (!has_header(request, "Accept-Encoding")) headers.emplace_back("Accept-Encoding", "identity");
        if (resume && download.metadata_valid) {
            headers.emplace_back("Range", fmt::format("bytes={}-", download.existing_size));
            // If-Range makes the server send the whole file with 200 when the validator no longer
            // matches, so old and new content are not joined.
            headers.emplace_back("If-Range", download.validator_value);
        }
    }
    return headers;
}

// The order of the tests matters: no file first, then requests that cannot resume, then real
// resume attempts. The last branch handles eligible downloads that sent no Range of their own,
// where a 206 answers nothing that was asked.
DownloadPlan plan_download(const Download& download, int32_t status, const Headers& headers, bool resume) {
    if (!download.writes_file) return DownloadPlan{};
    const DownloadPlan failed{PlanKind::Failed, std::nullopt, fmt::format("Server returned HTTP {}", status)};
    const DownloadPlan fresh{PlanKind::Fresh, content_length(headers), {}};
    // A request that is not resumable asked for whatever it gets, a 206 to its own range included.
    if (!download.resume_eligible) return is_success(status) ? fresh : failed;
    if (resume && download.metadata_valid) {
        // The server sent the whole file instead of a range, so the partial file is rewritten from
        // the start.
        if (status == 200) return fresh;
        if (status == 416) return plan_resumed_416(download, headers);
        if (status == 206) return plan_resumed_206(download, headers);
        return is_success(status) ? fresh : failed;
    }
    if (status == 206) return reject("Server returned a partial response without a resume request");
    return is_success(status) ? fresh : failed;
}

} // namespace nimbrel::http::detail
