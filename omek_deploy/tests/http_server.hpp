#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server for tests that drive real curl: one thread on 127.0.0.1 with a
// port the system picks, answering each request with the next scripted reply (or 404 when
// none is left) and closing the connection after it. Every request is recorded.
//
//     omek_test::HttpServer server;
//     server.reply({.body = "2026-02-01 10:00 omek-v1.0-aarch64.tar.gz\n"});
//     ... curl server.base_url() + "/?ls=t" ...
//     EXPECT_EQ(server.requests().at(0).target, "/?ls=t");
namespace omek_test {

struct HttpReply {
    int status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
};

struct HttpRequest {
    std::string method;   // "GET"
    std::string target;   // the request target as sent: "/?ls=t"
    std::string headers;  // the header lines as sent, each ended by "\r\n"
};

class HttpServer {
public:
    // Listens at once; the thread answers until the server is stopped or destroyed.
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string base_url() const;
    std::uint16_t port() const { return port_; }

    // Adds a reply for the next request that has none yet.
    void reply(HttpReply reply);

    // The requests received so far, in order.
    std::vector<HttpRequest> requests() const;

    // Ends the thread and closes the socket; later connections are refused. Idempotent.
    void stop();

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::deque<HttpReply> replies_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

}  // namespace omek_test
