// A loopback HTTPS server for tests and benchmarks of the HTTP client: a Python script on
// 127.0.0.1 with a self-signed certificate made by openssl in a temporary folder. It stops
// by itself after a number of requests or a stretch of idleness, and is stopped when the
// object is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orv::fixtures {

struct HttpsServerOptions {
    int max_requests = 1000;
    int idle_seconds = 60;
};

class HttpsServer {
public:
    // `folder` receives the certificate, its key and the server's error output.
    explicit HttpsServer(const std::filesystem::path& folder, HttpsServerOptions options = {});
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool running() const { return port_ != 0; }
    const std::string& error() const { return error_; }
    uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path) const;
    // "127.0.0.1:<port>".
    std::string host() const;
    // The certificate that clients must trust (it is its own issuer).
    const std::filesystem::path& ca_file() const { return cert_; }

private:
    std::filesystem::path cert_;
    std::filesystem::path key_;
    int pid_ = -1;
    uint16_t port_ = 0;
    std::string error_;
};

} // namespace orv::fixtures
