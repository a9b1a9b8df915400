/*
 * Runs one blocking HTTPS exchange with libcurl's multi interface and reports the response to an
 * observer as it arrives. curl_perform checks the request, sets up one easy handle and loops over
 * hops, with run_transfer driving each hop. libcurl calls header_callback and write_callback
 * during that drive, and both work on the same Exchange, which holds the hop's headers, a pending
 * redirect and the final outcome. Redirects are followed here rather than by libcurl, so the
 * observer does not see responses that are followed. Once the outcome is marked done, the
 * callbacks refuse further data and the loops end.
 */
#include "framework/http/curl_transport.h"

#include "framework/http/headers.h"
#include "framework/log/log.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <utility>

namespace nimbrel::http {

namespace detail {

namespace {

constexpr const char* kCategory = "nimbrel::http";
using nimbrel::log::Level;

#ifdef ORV_HTTP_TEST_TRUST
struct CaSetting {
    std::mutex mutex;
    std::string pem_file;
};

// A function-local static is built on first use, so the setting is ready whatever the order of
// static initialisation.
CaSetting& ca_setting() {
    static CaSetting setting;
    return setting;
}

// Returns a copy taken under the lock, so a later set_test_ca_file cannot change the string while
// it is being used.
std::string test_ca_file() {
    auto& s = ca_setting();
    std::lock_guard lock(s.mutex);
    return s.pem_file;
}
#endif

void global_init() {
    // Exchanges may begin on several workers at once; call_once makes the late ones wait until the
    // library's global set-up is over.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Sole owner of a libcurl handle. Declaring the moves removes the copies, so Free runs once per
// handle, and a moved-from object holds null and frees nothing. Free is part of the type, so
// handles with different release functions cannot be mixed up.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* handle = nullptr;
    Owned() = default;
    explicit Owned(T* h) : handle(h) {}
    ~Owned() {
        if (handle) Free(handle);
    }
    Owned(Owned&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            if (handle) Free(handle);
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
};

void free_easy(CURL* h) { curl_easy_cleanup(h); }
void free_multi(CURLM* h) { curl_multi_cleanup(h); }
void free_url(CURLU* h) { curl_url_cleanup(h); }
void free_slist(curl_slist* l) { curl_slist_free_all(l); }

using EasyHandle = Owned<CURL, free_easy>;
using MultiHandle = Owned<CURLM, free_multi>;
using UrlHandle = Owned<CURLU, free_url>;
using HeaderList = Owned<curl_slist, free_slist>;

// Gives an empty string when the part is missing or cannot be read. libcurl allocates the text, so
// it is copied and then released with curl_free.
std::string url_part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

struct ParsedUrl {
    std::string url;    // normalised
    std::string scheme; // lower case
    std::string origin; // scheme, host and port: where credentials may go
};

// `base` empty: `text` must be absolute. Otherwise a relative `text` resolves against it.
std::optional<ParsedUrl> parse_url(const std::string& base, const std::string& text, CURLUcode& code) {
    UrlHandle url(curl_url());
    if (!url.handle) throw std::bad_alloc();
    if (!base.empty() && curl_url_set(url.handle, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    code = curl_url_set(url.handle, CURLUPART_URL, text.c_str(), base.empty() ? 0 : CURLU_URLENCODE);
    if (code != CURLUE_OK) return std::nullopt;
    ParsedUrl parsed;
    parsed.scheme = url_part(url.handle, CURLUPART_SCHEME);
    std::transform(parsed.scheme.begin(), parsed.scheme.end(), parsed.scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    parsed.url = url_part(url.handle, CURLUPART_URL);
    char* port = nullptr;
    std::string port_text;
    if (curl_url_get(url.handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
        port_text = port;
        curl_free(port);
    }
    parsed.origin = parsed.scheme + "://" + url_part(url.handle, CURLUPART_HOST) + ":" + port_text;
    if (parsed.url.empty()) return std::nullopt;
    return parsed;
}

// A name may hold no control character, space, colon or DEL, since these would end or split it. A
// value may hold no CR, LF or NUL: the first two would start a new header line, and NUL would cut
// the C string given to libcurl. Bytes from 0x80 up pass here; their encoding is checked
// separately.
bool header_is_sendable(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == ':' || c == 0x7f) return false;
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == 0) return false;
    return true;
}

// These headers are held back when a redirect leads to another origin.
bool is_credential_header(std::string_view name) {
    return iequals(name, "Authorization") || iequals(name, "Proxy-Authorization") || iequals(name, "Cookie");
}

// curl drops a header given as "Name:"; an empty value is sent with the "Name;" form.
HeaderList build_header_list(const Headers& headers, bool drop_credentials) {
    HeaderList list;
    for (const auto& [name, value] : headers) {
        if (drop_credentials && is_credential_header(name)) continue;
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* next = curl_slist_append(list.handle, line.c_str());
        // A failed append leaves the old list intact, and `list` still owns it, so it is freed as
        // the exception unwinds.
        if (!next) throw std::bad_alloc();
        list.handle = next;
    }
    return list;
}

// Other 3xx codes, such as 304, go to the observer as ordinary responses.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one exchange, shared by the transfer loop and both callbacks through a raw pointer, so
// it must stay at one address while a transfer runs. The request and the easy handle are borrowed.
// Method, url and redirects carry over from hop to hop; the response fields are reset before each
// hop.
struct Exchange {
    const TransportRequest* request = nullptr;
    CURL* easy = nullptr;
    TransportProgress progress;
    Method method = Method::Get;
    ParsedUrl url;
    int redirects = 0;

    Headers headers; // of the response being read
    // Set once a response is passed to the observer; header lines after that are trailers and are
    // ignored.
    bool final_seen = false;
    bool skip_body = false; // a followed redirect: its body is dropped
    std::optional<ParsedUrl> redirect_to;

    bool done = false; // the outcome is fixed
    Error error = Error::None;
    std::string message;
    // libcurl writes its own error text here through CURLOPT_ERRORBUFFER; run_transfer logs it.
    char detail[CURL_ERROR_SIZE] = {};

    // The first outcome wins. When the observer stops the transfer, `done` is set with no error,
    // so the abort that libcurl reports afterwards is not turned into a failure.
    void fail(Error kind, std::string text) {
        if (done) return;
        error = kind;
        message = std::move(text);
        done = true;
    }
};

// Rethrows the stored exception to reach its text. It runs inside the callbacks' catch blocks,
// where the exception is at hand as an exception_ptr.
void log_callback_failure(const char* where, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        nimbrel::log::log(kCategory, Level::error, "{}: {}", where, e.what());
    } catch (...) {
        nimbrel::log::log(kCategory, Level::error, "{}: unknown exception", where);
    }
}

// False: abort the transfer.
bool end_of_headers(Exchange& ex) {
    long status = 0;
    curl_easy_getinfo(ex.easy, CURLINFO_RESPONSE_CODE, &status);
    const auto now = Clock::now();
    ex.progress.touch(now);
    if (status >= 100 && status < 200) { // interim response; the real one follows
        // Headers of an interim reply, such as 103, must not mix with those of the real response.
        ex.headers.clear();
        return true;
    }
    if (is_redirect(status)) {
        // A redirect status without a Location header falls through and is delivered as the final
        // response.
        if (const auto location = find_header(ex.headers, "Location")) {
            CURLUcode code = CURLUE_OK;
            auto target = parse_url(ex.url.url, std::string(trim(*location)), code);
            if (target && target->scheme == "https") {
                // `redirects` counts hops already followed: with 20 behind it, the next redirect
                // fails the exchange.
                if (ex.redirects >= max_redirects) {
                    ex.fail(Error::TransportFailed, "Too many redirects");
                    return false;
                }
                ex.redirect_to = std::move(target);
                // Returning true lets the redirect's body run to its end unseen, where an abort
                // would end the transfer with an error. The new hop starts after run_transfer
                // returns.
                ex.skip_body = true;
                return true;
            }
            nimbrel::log::log(kCategory, Level::warning, "Redirect to a location other than https was not followed");
        }
    }
    // From here the response is the one the caller gets. The flag is set before the observer runs,
    // and it also selects the wording of a later failure in failure_from_curl.
    ex.final_seen = true;
    ex.progress.mark_response_started(now);
    Headers headers = std::move(ex.headers);
    ex.headers.clear();
    if (ex.request->observer->on_response(uint32_t(status), std::move(headers)) == TransportAction::Stop) {
        // A stop wanted by the observer ends the exchange with Error::None.
        ex.done = true;
        return false;
    }
    return true;
}

// libcurl calls this once per header line, the status line and the closing blank line included.
// Any return value other than the given length aborts the transfer.
size_t header_callback(char* buffer, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    // Exceptions must not pass through libcurl's C frames, so they are logged and turned into a
    // failure here.
    try {
        if (ex.done) return 0;
        if (ex.final_seen) return length; // trailers
        const std::string_view line(buffer, length);
        if (line.starts_with("HTTP/")) { // a new response begins
            ex.headers.clear();
            return length;
        }
        // The blank line closes the header block, which is when the collected headers are judged.
        if (trim(line).empty()) return end_of_headers(ex) ? length : 0;
        if (line.front() == ' ' || line.front() == '\t') return length; // folded line: dropped
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return length;
        ex.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
        return length;
    } catch (...) {
        log_callback_failure("header_callback", std::current_exception());
        ex.fail(Error::TransportFailed, "HTTP callback failed");
        return 0;
    }
}

// Passes body bytes on in pieces of at most max_chunk_bytes, in order. A block of two and a half
// times that size makes three on_data calls, the last one half as long. Returning less than the
// given length tells libcurl to abort.
size_t write_callback(char* buffer, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    try {
        if (ex.done) return 0;
        // Dropped redirect bodies count as activity too, so the progress record is touched before
        // the skip.
        ex.progress.touch(Clock::now());
        if (ex.skip_body) return length;
        for (size_t offset = 0; offset < length;) {
            const size_t chunk = std::min<size_t>(length - offset, max_chunk_bytes);
            if (ex.request->observer->on_data(buffer + offset, chunk) == TransportAction::Stop) {
                ex.done = true;
                return 0;
            }
            offset += chunk;
        }
        return length;
    } catch (...) {
        log_callback_failure("write_callback", std::current_exception());
        ex.fail(Error::TransportFailed, "HTTP callback failed");
        return 0;
    }
}

std::string with_code(std::string_view step, long code) { return fmt::format("{} ({})", step, code); }

// Maps libcurl's code to an error kind and a short text. `response_started` matters for the codes
// not listed: it tells a failure while reading the body from one before a response was delivered.
TransportResult failure_from_curl(CURLcode code, bool response_started) {
    switch (code) {
    // The connect limit set through CURLOPT_CONNECTTIMEOUT_MS also ends up here, so it reads the
    // same as the limits checked in run_transfer.
    case CURLE_OPERATION_TIMEDOUT: return {Error::TimedOut, "Request timed out"};
    case CURLE_ABORTED_BY_CALLBACK: return {Error::Canceled, "Request canceled"};
    // Running out of memory is thrown, as it is in parse_url and build_header_list, rather than
    // returned as a result.
    case CURLE_OUT_OF_MEMORY: throw std::bad_alloc();
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return {Error::InvalidUrl, with_code("Failed to parse URL", code)};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return {Error::TransportFailed, with_code("Failed to connect", code)};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return {Error::TransportFailed, with_code("Failed to establish a secure connection", code)};
    case CURLE_SEND_ERROR: return {Error::TransportFailed, with_code("Failed to send request", code)};
    default: break;
    }
    return {Error::TransportFailed,
            with_code(response_started ? "Failed to read response body" : "Failed to receive response", code)};
}

void set_method(CURL* easy, Method method, std::string_view body) {
    switch (method) {
    case Method::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
    case Method::Head: curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
    case Method::Post:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // libcurl keeps this pointer without copying, so the body must live until the transfer
        // ends. An empty body still needs a non-null pointer, because with null libcurl would ask
        // a read callback for the data.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
        break;
    }
}

// Runs one transfer (one hop) to its end, a cancellation or a time-out.
void run_transfer(Exchange& ex, CURLM* multi) {
    if (curl_multi_add_handle(multi, ex.easy) != CURLM_OK) {
        ex.fail(Error::TransportFailed, "Failed to start request");
        return;
    }
    const TransportRequest& request = *ex.request;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        // Tested before `mc` and the message queue, so an outcome fixed by a callback is kept over
        // the error libcurl derives from the abort.
        if (ex.done) break;
        if (mc != CURLM_OK) {
            ex.fail(Error::TransportFailed, with_code("HTTP transfer failed", mc));
            break;
        }
        int queued = 0;
        bool finished = false;
        // The multi handle carries a single transfer, so a DONE message can only be about this
        // one.
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            finished = true;
            if (msg->data.result != CURLE_OK && !ex.done) {
                TransportResult failed = failure_from_curl(msg->data.result, ex.final_seen);
                if (ex.detail[0])
                    nimbrel::log::log(kCategory, Level::info, "{}: {}", failed.message, std::string_view(ex.detail));
                ex.fail(failed.error, std::move(failed.message));
            }
        }
        // A transfer that has ended leaves before the checks below, so a late cancellation or
        // time-out does not overwrite its result.
        if (finished || ex.done) break;
        if (request.signals && request.signals->cancel_requested.load()) {
            ex.fail(Error::Canceled, "Request canceled");
            break;
        }
        if (timed_out(*request.timeouts, ex.progress, Clock::now())) {
            ex.fail(Error::TimedOut, "Request timed out");
            break;
        }
        // Wakes on socket activity or after poll_interval, 50 ms, whichever comes first. That
        // bound is what makes cancellation and time-outs noticed on a silent connection.
        curl_multi_poll(multi, nullptr, 0, int(poll_interval.count()), nullptr);
    }
    // The same easy handle is added again for the next hop, which libcurl refuses while it is
    // still attached. The multi handle keeps its connections, so a hop to the same host can reuse
    // one.
    curl_multi_remove_handle(multi, ex.easy);
}

} // namespace

#ifdef ORV_HTTP_TEST_TRUST
// The path is read while an exchange sets its options, so a change affects exchanges that reach
// that point later.
void set_test_ca_file(const std::filesystem::path& pem_file) {
    auto& s = ca_setting();
    std::lock_guard lock(s.mutex);
    s.pem_file = pem_file.string();
}
#endif

// Decodes each sequence and checks its value too. The bytes E2 82 AC give 0x2, then 0x82, then
// 0x20AC, which is accepted. Empty text counts as valid, which is why curl_perform tests for an
// empty URL separately.
bool is_valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last continuation byte, so a sequence cut off by the end
        // of the text is refused before it is read.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, surrogates and values above 0x10FFFF. C0 AF, for instance,
        // decodes to 0x2F, which belongs in one byte.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace detail

std::string_view backend_name() { return "libcurl"; }

// Blocks until the exchange is over. The observer, signals and timeouts behind the request are
// used throughout, so they must outlive the call. Error::None means that the response ended
// normally or that the observer stopped it; the HTTP status goes to the observer and is not judged
// here.
detail::TransportResult curl_perform(const detail::TransportRequest& request) {
    using namespace detail;
    global_init();
    const auto started = Clock::now();

    // 1. URL: absolute, valid UTF-8, https only.
    if (request.url.empty() || !is_valid_utf8(request.url)) return {Error::InvalidUrl, "URL is not valid UTF-8"};
    CURLUcode url_code = CURLUE_OK;
    auto url = parse_url({}, std::string(request.url), url_code);
    if (!url) return {Error::InvalidUrl, with_code("Failed to parse URL", url_code)};
    // Plain http has its own error kind; other schemes count as an invalid URL.
    if (url->scheme == "http") return {Error::UnsupportedScheme, "Only https:// URLs are supported"};
    if (url->scheme != "https") return {Error::InvalidUrl, with_code("Failed to parse URL", CURLUE_UNSUPPORTED_SCHEME)};

    // Method and body.
    if (request.method == Method::Post && request.body.size() > 4294967295ull)
        return {Error::TooLarge, "Request body is too large for WinHTTP"};

    // Headers: valid UTF-8 and nothing that would break the header block.
    for (const auto& [name, value] : request.headers) {
        if (!is_valid_utf8(name) || !is_valid_utf8(value))
            return {Error::InvalidUrl, "Request header is not valid UTF-8"};
        if (!header_is_sendable(name, value)) return {Error::InvalidUrl, "Request header is not valid"};
    }

    if (request.signals && request.signals->cancel_requested.load()) return {Error::Canceled, "Request canceled"};

    EasyHandle easy(curl_easy_init());
    MultiHandle multi(curl_multi_init());
    if (!easy.handle || !multi.handle) return {Error::TransportFailed, "Failed to create HTTP session"};

    Exchange ex;
    ex.request = &request;
    ex.easy = easy.handle;
    // Counting from `started` includes the checks above in the first hop's time.
    ex.progress = TransportProgress(started);
    ex.method = request.method;
    ex.url = std::move(*url);

    CURL* h = easy.handle;
    // Keeps libcurl from using signals for time-outs, which does not work in a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, ex.detail);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "nimbrel");
    // Makes libcurl itself refuse other protocols, in addition to the scheme checks made on parsed
    // URLs.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L); // followed here, so only the final response is observed
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef ORV_HTTP_TEST_TRUST
    if (const std::string ca = test_ca_file(); !ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
#endif
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // Without this, the header lines of a proxy's CONNECT reply would reach header_callback and be
    // taken for a response.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, long(max_chunk_bytes));
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, request.decompress ? 1L : 0L);
    if (request.decompress) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Clamped to at least 1 because libcurl reads 0 as its own default limit, and to the largest
    // value a 32-bit long can hold.
    const auto connect_ms =
        std::clamp<int64_t>(request.timeouts->effective_ms(request.timeouts->connect_ms, started), 1, 2147483647);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connect_ms));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header_callback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_callback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);

    HeaderList header_list = build_header_list(request.headers, false);
    // A copy of the first origin, as ex.url changes with each hop.
    const std::string origin = ex.url.origin;
    set_method(h, ex.method, request.body);
    for (;;) {
        curl_easy_setopt(h, CURLOPT_URL, ex.url.url.c_str());
        // libcurl keeps the list pointer without copying, so it has to be set again whenever
        // header_list is replaced.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.handle);
        // Clears what the previous hop left behind; a stale redirect_to would make the loop follow
        // the same redirect again.
        ex.headers.clear();
        ex.final_seen = false;
        ex.skip_body = false;
        ex.redirect_to.reset();
        ex.detail[0] = 0;
        run_transfer(ex, multi.handle);
        if (ex.done || !ex.redirect_to) break;

        // Follow the redirect: 303 turns every method but HEAD into GET, 301 and 302 turn
        // POST into GET; credentials are not sent to another origin.
        const long status = [&] {
            long s = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &s);
            return s;
        }();
        if ((status == 303 && ex.method != Method::Head) ||
            ((status == 301 || status == 302) && ex.method == Method::Post)) {
            if (ex.method != Method::Get) {
                ex.method = Method::Get;
                // Setting POSTFIELDS selects POST in libcurl, so the body is detached first and
                // GET chosen after it. With 307 and 308 this block is skipped, and method and body
                // are sent again.
                curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
                set_method(h, Method::Get, {});
            }
        }
        ex.url = std::move(*ex.redirect_to);
        ++ex.redirects;
        // Compares with the first origin, not the previous hop: going from A to B drops the
        // credentials, and a further redirect back to A sends them again. The old list is freed
        // here, and the top of the loop installs the new one before libcurl runs.
        header_list = build_header_list(request.headers, ex.url.origin != origin);
        // Each hop is measured from its own start, so time spent on earlier redirects does not
        // count against it.
        ex.progress = TransportProgress(Clock::now());
    }
    // header_list is destroyed before the easy handle, so the handle must let go of it first.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    return {ex.error, std::move(ex.message)};
}

} // namespace nimbrel::http
