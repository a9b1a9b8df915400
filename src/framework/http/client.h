// Starting HTTPS requests: the exchange runs on a task worker and its result arrives
// through the returned task. Every failure is a result value; `take` never throws.
#pragma once

#include "framework/http/request.h"
#include "framework/task/task.h"

namespace nimbrel::http {

// Whether a transport is built in.
bool has_backend();

Task<Result> start(Request request);

} // namespace nimbrel::http
