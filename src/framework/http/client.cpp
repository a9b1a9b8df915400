/*
 * Checks an HTTPS request on the calling thread, then hands the exchange to a pool worker and
 * returns a task that receives the result. Refusals before the hand-over come back as finished
 * tasks.
 */
#include "framework/http/client.h"

#include "framework/http/response_engine.h"
#include "framework/task/task_pool.h"

#include <exception>

namespace nimbrel::http {

bool has_backend() { return true; }

Task<Result> start(Request request) {
    if (!has_backend())
        return nimbrel::detail::make_ready_task(failure(Error::NoBackend, "No HTTP backend is available"));
    if (Result checked = validate_url(request); checked.error != Error::None)
        return nimbrel::detail::make_ready_task(std::move(checked));

    auto task = Task<Result>::create();
    auto state = task.state();
    auto signals = task.signals();
    auto body = [request = std::move(request), state](nimbrel::detail::TaskSignals* running) {
        Result result;
        // A cancellation that arrives while the job is still queued skips the exchange.
        if (running && running->cancel_requested.load()) {
            result = failure(Error::Canceled, "Request canceled");
        } else {
            // An exception leaving this lambda would skip set_value below, so it becomes a failure
            // result.
            try {
                result = detail::perform(request, running);
            } catch (const std::exception& e) {
                result = failure(Error::TransportFailed, e.what());
            } catch (...) {
                result = failure(Error::TransportFailed, "HTTP backend failed");
            }
        }
        state->set_value(std::move(result));
    };
    // The body has been moved away by now, so a refusal by the pool is answered here.
    if (!nimbrel::task::submit_task(std::move(body), signals))
        state->set_value(failure(Error::TransportFailed, "HTTP worker pool could not accept the request"));
    return task;
}

} // namespace nimbrel::http
