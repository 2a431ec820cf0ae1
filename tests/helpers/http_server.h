// A scripted HTTP/1.1 server on 127.0.0.1 for tests: every request is recorded and answered by
// the test's handler, one request per connection. It stops when it goes out of scope, and by
// itself after `lifetime` at the latest, so a test that forgets it cannot leave it running.
//
//   orvel::test::HttpServer server([](const auto& req) {
//     return req.target == "/a" ? orvel::test::Reply{200, "hello"} : orvel::test::Reply{404};
//   });
//   server.origin();   // "http://127.0.0.1:PORT"
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h defines these two as nothing; our code uses them as names.
#undef near
#undef far
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::test {

// The socket calls of both systems under one set of names.
#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket NO_SOCKET = INVALID_SOCKET;
inline void close_socket(Socket s) { ::closesocket(s); }
inline int poll_socket(Socket s, int timeout_ms) {
  WSAPOLLFD p{s, POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, timeout_ms);
}
inline constexpr int SEND_FLAGS = 0;
inline constexpr int SHUT_SEND = SD_SEND;
using socket_len = int;
namespace {
[[maybe_unused]] const bool winsock_started = [] {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
}  // namespace
#else
using Socket = int;
inline constexpr Socket NO_SOCKET = -1;
inline void close_socket(Socket s) { ::close(s); }
inline int poll_socket(Socket s, int timeout_ms) {
  pollfd p{s, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms);
}
inline constexpr int SEND_FLAGS = MSG_NOSIGNAL;
inline constexpr int SHUT_SEND = SHUT_WR;
using socket_len = socklen_t;
#endif

namespace {
// A proxy named in the machine's environment would carry the requests meant for these loopback
// servers off the machine. Every test program that serves HTTP drops those variables as it
// starts, before any thread runs; a test that wants a proxy sets one itself.
[[maybe_unused]] const bool proxy_environment_cleared = [] {
  for (const char* name :
       {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"})
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
  return true;
}();
}  // namespace

struct Request {
  std::string method;
  std::string target;  // as sent: a path, or a whole URL when sent to a proxy
  std::string head;    // the request line and header lines
  // The value of a header (name compared without case), or empty.
  std::string header(std::string_view name) const {
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
      const size_t start = pos + 2;
      const size_t end = head.find("\r\n", start);
      const std::string line = head.substr(start, end - start);
      const size_t colon = line.find(':');
      if (colon == name.size() &&
          std::equal(name.begin(), name.end(), line.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
      pos = end;
    }
    return {};
  }
};

struct Reply {
  Reply(int status = 200, std::string body = {}) : status(status), body(std::move(body)) {}
  int status = 200;
  std::string body;
  std::vector<std::string> headers;    // extra header lines
  std::chrono::milliseconds delay{0};  // before anything is sent
  size_t filler = 0;                   // this many 'x' bytes streamed after `body`
  std::chrono::milliseconds drip{0};   // the filler one byte at a time, this far apart
  bool declare_length = true;          // else the body ends when the connection closes
};

class HttpServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  explicit HttpServer(Handler handler,
                      std::chrono::milliseconds lifetime = std::chrono::seconds(60))
      : handler_(std::move(handler)), deadline_(std::chrono::steady_clock::now() + lifetime) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
#ifndef _WIN32
    // (On Windows the option would let another program take the port over.)
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socket_len len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~HttpServer() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : workers_) t.join();
    close_socket(fd_);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const Request& r : requests()) out.push_back(r.target);
    return out;
  }

  // A free port on 127.0.0.1 for a server of another kind (nothing listens there afterwards).
  static uint16_t free_port() {
    Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socket_len len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close_socket(fd);
    return ntohs(a.sin_port);
  }

 private:
  static constexpr size_t MAX_CONNECTIONS = 256;

  bool running() const { return !stop_ && std::chrono::steady_clock::now() < deadline_; }

  void accept_loop() {
    while (running()) {
      if (poll_socket(fd_, 50) <= 0) continue;
      Socket c = ::accept(fd_, nullptr, nullptr);
      if (c == NO_SOCKET) continue;
      if (workers_.size() >= MAX_CONNECTIONS) {
        close_socket(c);
        continue;
      }
      workers_.emplace_back([this, c] {
        serve(c);
        close_socket(c);
      });
    }
  }

  // Waits for the socket to become readable; false when the server stops first.
  bool wait_readable(Socket c) {
    while (running()) {
      int r = poll_socket(c, 50);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }

  bool send_all(Socket c, const char* data, size_t n) {
    while (n > 0 && running()) {
      const auto k = ::send(c, data, static_cast<int>(std::min<size_t>(n, 1 << 20)), SEND_FLAGS);
      if (k <= 0) return false;
      data += k;
      n -= static_cast<size_t>(k);
    }
    return n == 0;
  }

  void serve(Socket c) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      if (!wait_readable(c)) return;
      const auto k = ::recv(c, buf, sizeof buf, 0);
      if (k <= 0) return;
      head.append(buf, static_cast<size_t>(k));
    }
    Request req;
    req.head = head.substr(0, head.find("\r\n\r\n"));
    const size_t sp1 = req.head.find(' ');
    const size_t sp2 = req.head.find(' ', sp1 + 1);
    req.method = req.head.substr(0, sp1);
    req.target = req.head.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(req);
    }
    const Reply r = handler_(req);
    const auto until = std::chrono::steady_clock::now() + r.delay;
    while (std::chrono::steady_clock::now() < until) {
      if (!running()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " Scripted\r\n";
    if (r.declare_length)
      out += "Content-Length: " + std::to_string(r.body.size() + r.filler) + "\r\n";
    for (const std::string& h : r.headers) out += h + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += r.body;
    if (!send_all(c, out.data(), out.size())) return;
    const std::string chunk(65536, 'x');
    for (size_t left = r.filler; left > 0;) {
      if (r.drip > std::chrono::milliseconds(0)) {
        const auto next = std::chrono::steady_clock::now() + r.drip;
        while (std::chrono::steady_clock::now() < next) {
          if (!running()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      const size_t n = std::min(left, r.drip > std::chrono::milliseconds(0) ? 1 : chunk.size());
      if (!send_all(c, chunk.data(), n)) return;
      left -= n;
    }
    ::shutdown(c, SHUT_SEND);
  }

  Handler handler_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  Socket fd_ = NO_SOCKET;
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> workers_;  // touched by the acceptor only, joined at the end
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace orvel::test
