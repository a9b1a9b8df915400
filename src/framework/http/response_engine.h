// Runs one request to its end on the calling thread: at most two attempts through a
// transport, with the body kept in memory or downloaded (resumably) into a file.
#pragma once

#include "framework/fs/file.h"
#include "framework/http/download_plan.h"
#include "framework/http/transport.h"

namespace nimbrel::http::detail {

TransportTimeouts make_timeouts(const Request& request, Clock::time_point now = Clock::now());

struct AttemptOutcome {
    Result result;
    bool retry = false; // a response did not fit the request
};

// The observer of one attempt.
class ResponseEngine final : public TransportObserver {
public:
    ResponseEngine(const Request& request, Download& download, bool resume, nimbrel::detail::TaskSignals* signals);

    TransportAction on_response(uint32_t status, Headers headers) override;
    TransportAction on_data(const char* data, uint64_t size) override;
    AttemptOutcome finish(const TransportResult& transport);

private:
    bool open_destination();
    void set_error(Error kind, std::string text);
    Result outcome_result(Error kind, std::string text);
    Error install_download(std::string& error);

    Download* download_;
    uint64_t max_body_bytes_;
    bool resume_;
    bool head_;
    nimbrel::detail::TaskSignals* signals_;

    int32_t status_ = 0;
    Headers headers_;
    std::string body_;
    PlanKind plan_ = PlanKind::Buffered;
    std::optional<uint64_t> expected_size_;
    std::string plan_message_;
    fs::File file_;
    bool file_opened_ = false;
    Error error_ = Error::None;
    std::string message_;
    bool response_seen_ = false;
    bool restart_ = false;
    bool already_complete_ = false;
};

Result perform_with_transport(const Request& request, nimbrel::detail::TaskSignals* signals,
                              const Transport& transport);
// perform_with_transport with the built-in transport.
Result perform(const Request& request, nimbrel::detail::TaskSignals* signals);

} // namespace nimbrel::http::detail
