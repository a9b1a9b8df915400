/*
 * Carries a request through one or two transport attempts and turns what arrives into a Result.
 * The download state is prepared once, and each attempt gets its own ResponseEngine, which the
 * transport feeds with on_response and then on_data. The callbacks answer trouble with Stop and
 * leave flags and an error behind; finish, called once after the transport returns, weighs those
 * against the transport's own result. With a destination, body bytes go to the partial file, which
 * replaces the destination only in finish.
 */
#include "framework/http/response_engine.h"

#include "framework/files/replace_file.h"
#include "framework/http/curl_transport.h"
#include "framework/http/headers.h"
#include "framework/http/resume_metadata.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace nimbrel::http::detail {

namespace {

// The total is stored before the flag, so it is already in place when total_known turns true. An
// unknown total is published as 0 and false.
void publish_total(nimbrel::detail::TaskSignals* signals, std::optional<uint64_t> total) {
    if (!signals) return;
    signals->total.store(total.value_or(0));
    signals->total_known.store(total.has_value());
}

} // namespace

TransportTimeouts make_timeouts(const Request& request, Clock::time_point now) {
    TransportTimeouts timeouts;
    // A zero or negative limit becomes 1 ms; it does not mean "no limit".
    timeouts.connect_ms = std::max<int64_t>(request.connect_timeout.count(), 1);
    timeouts.transfer_ms = std::max<int64_t>(request.transfer_timeout.count(), 1);
    if (request.total_timeout) {
        timeouts.has_deadline = true;
        // The deadline is a fixed point in time, not a duration. A total_timeout of 0 puts it 1 ms
        // after now.
        timeouts.deadline = now + std::chrono::milliseconds(std::max<int64_t>(request.total_timeout->count(), 1));
    }
    return timeouts;
}

// Only a pointer to the download is kept, so it must outlive the engine. The signals may be null,
// and every use tests for that.
ResponseEngine::ResponseEngine(const Request& request, Download& download, bool resume,
                               nimbrel::detail::TaskSignals* signals)
    : download_(&download), max_body_bytes_(request.max_body_bytes), resume_(resume),
      head_(request.method == Method::Head), signals_(signals) {}

void ResponseEngine::set_error(Error kind, std::string text) {
    // The first error wins, so a later failure, such as one on closing the file, cannot hide the
    // cause.
    if (error_ != Error::None) return;
    error_ = kind;
    message_ = std::move(text);
}

TransportAction ResponseEngine::on_response(uint32_t status, Headers headers) {
    // Exceptions end in this method as a recorded error and Stop, so none unwinds through the
    // transport that made the call.
    try {
        if (response_seen_) {
            set_error(Error::TransportFailed, "HTTP transport reported more than one final response");
            return TransportAction::Stop;
        }
        // Set before any step that can fail, so that finish knows a response came and a second one
        // is refused.
        response_seen_ = true;
        status_ = int32_t(status);
        headers_ = std::move(headers);

        if (!download_->writes_file) {
            if (signals_) signals_->received.store(0);
            std::optional<uint64_t> total;
            // The length is used only where it matches the bytes that will be counted. A HEAD
            // reply has no body, and a coded body is decoded in memory mode, so its Content-Length
            // would not equal the received count.
            if (!head_ && is_identity_encoding(headers_)) total = content_length(headers_);
            publish_total(signals_, total);
            return TransportAction::Proceed;
        }

        const DownloadPlan plan = plan_download(*download_, status_, headers_, resume_);
        plan_ = plan.kind;
        expected_size_ = plan.expected_size;
        plan_message_ = plan.message;
        if (signals_) {
            // Bytes already on disk count as received, because the expected size covers the whole
            // file. With 400 of 1000 bytes present, an Append starts the progress at 400.
            const bool continues = plan_ == PlanKind::Append || plan_ == PlanKind::Complete;
            signals_->received.store(continues ? download_->existing_size : 0);
        }
        publish_total(signals_, expected_size_);

        switch (plan_) {
        // Reject records no error: restart_ makes finish ask for another attempt. Complete stops
        // as well, since the partial file already holds everything and only needs installing.
        case PlanKind::Reject: restart_ = true; return TransportAction::Stop;
        case PlanKind::Complete: already_complete_ = true; return TransportAction::Stop;
        case PlanKind::Failed: set_error(Error::TransportFailed, plan_message_); return TransportAction::Stop;
        default: break;
        }
        if (!open_destination()) {
            // open_destination has put its reason in message_ but left error_ at None, so
            // set_error still accepts it.
            set_error(Error::FileError, message_);
            return TransportAction::Stop;
        }
        return TransportAction::Proceed;
    } catch (const std::exception& e) {
        set_error(Error::TransportFailed, e.what());
    } catch (...) {
        set_error(Error::TransportFailed, "HTTP response callback failed");
    }
    return TransportAction::Stop;
}

bool ResponseEngine::open_destination() {
    if (plan_ != PlanKind::Fresh && plan_ != PlanKind::Append) return true;
    // The text of a failure is left in message_ for the caller; set_error takes it from there.
    std::string failure;
    if (plan_ == PlanKind::Append) {
        // The range was chosen for a partial file of existing_size bytes. If the file has since
        // shrunk from 400 to 380, appending would put byte 400 at offset 380 and corrupt the rest.
        const auto size = file_size_or_zero(download_->partial_path, failure);
        if (!size || *size != download_->existing_size) {
            message_ = "Download destination changed before resume";
            if (!size) message_ += ": " + failure;
            return false;
        }
    }
    fs::OpenResult opened = fs::open_location(path_text(download_->partial_path),
                                              plan_ == PlanKind::Append ? fs::OpenMode::append : fs::OpenMode::write);
    if (opened.status != fs::Status::ok) {
        message_ = "Failed to open download destination: " + opened.message;
        return false;
    }
    file_ = std::move(opened.file);
    // Stays true after the file is closed; finish uses it to tell whether this attempt touched the
    // partial file.
    file_opened_ = true;

    // The metadata is settled before the first body byte is written, so a transfer that breaks off
    // leaves a partial file that is already described.
    bool ok = true;
    if (download_->resume_eligible) {
        std::optional<Validator> validator = select_validator(headers_);
        // A reply that continues the file may omit its validator, so the one from the earlier
        // attempt is kept. A Fresh body gets no such fallback, as it may be another version of the
        // resource.
        if (!validator && plan_ == PlanKind::Append && !download_->validator_value.empty())
            validator = Validator{download_->validator_header, download_->validator_value};
        // Without these conditions the body cannot be resumed later, and old metadata would
        // describe bytes that are being replaced, so it is removed instead.
        if ((status_ == 200 || status_ == 206) && is_identity_encoding(headers_) && validator &&
            !validator->value.empty())
            ok = write_resume_metadata(download_->metadata_path, download_->url, validator->header, validator->value,
                                       expected_size_, failure);
        else
            ok = remove_resume_metadata(download_->metadata_path, failure);
    } else {
        ok = remove_resume_metadata(download_->metadata_path, failure);
    }
    if (!ok) {
        file_.close();
        message_ = failure;
        return false;
    }
    return true;
}

TransportAction ResponseEngine::on_data(const char* data, uint64_t size) {
    try {
        if (!response_seen_) {
            set_error(Error::TransportFailed, "HTTP transport delivered data before a response");
            return TransportAction::Stop;
        }
        // Data may still arrive after a Stop. This keeps the body of a rejected or failed reply
        // out of the partial file.
        if (restart_ || already_complete_ || error_ != Error::None) return TransportAction::Stop;
        if (head_) return TransportAction::Proceed;
        if (download_->writes_file) {
            if (!file_.is_open() || !file_.write(data, size)) {
                const std::string& why = file_.error();
                set_error(Error::FileError, why.empty() || !file_.is_open()
                                                ? std::string("Failed to write download destination")
                                                : "Failed to write download destination: " + why);
                return TransportAction::Stop;
            }
        } else {
            // Two comparisons avoid the overflow that body_.size() + size could cause, and the
            // first keeps the subtraction from wrapping. With a limit of 10 and 6 bytes held, 4
            // more fit (10 - 4 = 6), but 5 do not (10 - 5 = 5 < 6).
            if (max_body_bytes_ < size || max_body_bytes_ - size < body_.size()) {
                set_error(Error::TooLarge, "Response body exceeded the configured limit");
                return TransportAction::Stop;
            }
            body_.append(data, size);
        }
        if (signals_) signals_->received.fetch_add(size);
        return TransportAction::Proceed;
    } catch (const std::exception& e) {
        set_error(Error::TransportFailed, e.what());
    } catch (...) {
        set_error(Error::TransportFailed, "HTTP data callback failed");
    }
    return TransportAction::Stop;
}

// Moves the headers and body out of the engine, so it can serve only one result. The status is
// copied at this point, so any change to status_ must come before the call.
Result ResponseEngine::outcome_result(Error kind, std::string text) {
    Result result;
    result.error = kind;
    result.message = kind == Error::None ? std::string() : std::move(text);
    result.status = status_;
    result.headers = std::move(headers_);
    result.body = std::move(body_);
    return result;
}

// Moves the finished partial file over the destination and forgets the resume state.
Error ResponseEngine::install_download(std::string& error) {
    // Compares the whole partial file, not just this attempt's bytes: 400 old and 600 new must
    // make 1000. An unknown size skips the check.
    if (expected_size_) {
        std::string size_error;
        const auto size = file_size_or_zero(download_->partial_path, size_error);
        if (!size || *size != *expected_size_) {
            error = "Download ended before its expected size";
            return Error::TransportFailed;
        }
    }
    std::string replace_error;
    if (!fs::replace_file(download_->partial_path, download_->destination, replace_error)) {
        error = "Failed to install download destination: " + replace_error;
        return Error::FileError;
    }
    // Done after the replacement, so a failed replacement leaves the metadata in place for a later
    // resume.
    if (download_->resume_eligible) discard_file(download_->metadata_path);
    return Error::None;
}

AttemptOutcome ResponseEngine::finish(const TransportResult& transport) {
    // Closing comes first because the file is measured and moved below, and a failed close must
    // prevent that.
    if (file_.is_open() && !file_.close())
        set_error(Error::FileError, "Failed to close download destination: " + file_.error());

    AttemptOutcome outcome;
    // The engine's own flags are tested before the transport's error, because a transport told to
    // stop may report that stop as a failure. An already complete file would otherwise end as an
    // error.
    if (restart_) {
        outcome.result = outcome_result(Error::TransportFailed, plan_message_);
        outcome.retry = true;
    } else if (already_complete_) {
        std::string error;
        const Error installed = install_download(error);
        // The caller asked for the whole file and now has it, so the status of the reply to the
        // resume attempt is not passed on.
        if (installed == Error::None) status_ = 200;
        outcome.result = outcome_result(installed, error);
    } else if (error_ != Error::None) {
        outcome.result = outcome_result(error_, message_);
    } else if (transport.error != Error::None) {
        outcome.result = outcome_result(transport.error, transport.message);
    } else if (response_seen_) {
        std::string error;
        const Error installed = download_->writes_file ? install_download(error) : Error::None;
        outcome.result = outcome_result(installed, error);
    } else {
        outcome.result = failure(Error::TransportFailed, "HTTP transport completed without a response");
    }
    // A partial file that cannot be resumed is of no further use.
    if (outcome.result.error != Error::None && file_opened_ && !download_->resume_eligible)
        discard_file(download_->partial_path);
    return outcome;
}

Result perform_with_transport(const Request& request, nimbrel::detail::TaskSignals* signals,
                              const Transport& transport) {
    Download download = prepare_download(request);
    if (!download.error.empty()) return failure(Error::FileError, download.error);
    // Computed once outside the loop, so a second attempt shares the deadline of the first and
    // gains no extra time.
    const TransportTimeouts timeouts = make_timeouts(request);
    bool resume = download.metadata_valid;
    for (;;) {
        if (signals && signals->cancel_requested.load()) return failure(Error::Canceled, "Request canceled");
        if (timeouts.expired(Clock::now())) return failure(Error::TimedOut, "Request timed out");

        // A new engine for each attempt keeps the flags, headers and message of a rejected reply
        // out of the next one.
        ResponseEngine engine(request, download, resume, signals);
        TransportRequest attempt;
        attempt.method = request.method;
        attempt.url = request.url;
        if (request.method == Method::Post) attempt.body = request.body;
        attempt.headers = build_transport_headers(request, download, resume);
        // File downloads keep the bytes as sent, since range offsets and expected sizes refer to
        // those and not to decoded data.
        attempt.decompress = request.destination.empty();
        attempt.timeouts = &timeouts;
        attempt.observer = &engine;
        attempt.signals = signals;

        TransportResult result;
        // An exception becomes an ordinary transport error, so finish still runs to close the file
        // and clean up.
        try {
            result = transport(attempt);
        } catch (const std::exception& e) {
            result = TransportResult{Error::TransportFailed, e.what()};
        } catch (...) {
            result = TransportResult{Error::TransportFailed, "HTTP transport failed"};
        }
        AttemptOutcome outcome = engine.finish(result);
        // Clearing resume bounds the loop to two passes. A retry wish from an attempt that was not
        // resuming is returned as its error.
        if (outcome.retry && resume) {
            resume = false;
            continue;
        }
        return std::move(outcome.result);
    }
}

Result perform(const Request& request, nimbrel::detail::TaskSignals* signals) {
    return perform_with_transport(request, signals, curl_perform);
}

} // namespace nimbrel::http::detail
