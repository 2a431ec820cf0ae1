// The HTTPS client of the cover jobs: one agent per job, used on that job's thread only.
// Replies with any status are normal replies; only a request that gets no reply, or whose
// body cannot be read, fails. Every request of every agent can be cancelled at once, which is
// how the program quits promptly while a job still waits for the network.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

struct HttpAgentOptions {
  std::string user_agent = "Orvel/3.0.4";
  std::chrono::milliseconds timeout{60'000};  // a whole request
  std::chrono::milliseconds connect_timeout{10'000};
  // A transfer slower than `low_speed_bytes` a second for `low_speed_time` ends.
  long low_speed_bytes = 1024;
  std::chrono::seconds low_speed_time{15};
  // The end of the whole job the agent works for: each request gets at most what is left, and
  // none starts after it.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // The job's own cancellation (another job took its place): set, its requests end at once.
  std::shared_ptr<const std::atomic<bool>> cancel;
  long max_redirects = 5;  // followed to https only
  // Tests only: trust the certificates in this file instead of the system's store.
  std::string ca_file;
};

// A reply. Only the body of a 200 reply is read; other bodies are not kept.
struct HttpReply {
  long status = 0;
  std::vector<uint8_t> body;
};

// A request that got no usable reply. `reading_body` tells a failure while a 200 reply's body
// came in (a broken transfer, a body past its limit) from one before any reply.
struct HttpFailure {
  std::string text;  // the client's error text, or a finished text of ours
  bool reading_body = false;
  // Why no later request of the job can succeed either: its deadline passed, or it (or every
  // request) was cancelled.
  enum class JobEnd : uint8_t { No, Deadline, Cancelled };
  JobEnd job_end = JobEnd::No;
};

// The proxy the agent uses: the first non-empty of ALL_PROXY, all_proxy, HTTPS_PROXY,
// https_proxy, HTTP_PROXY and http_proxy, for every URL; hosts in NO_PROXY (else no_proxy)
// are reached directly. Empty texts: no proxy, no exceptions.
struct ProxySettings {
  std::string proxy;
  std::string no_proxy;
};
using EnvironmentLookup = std::function<const char*(const char*)>;
ProxySettings proxy_from_environment(const EnvironmentLookup& getenv);

class HttpAgent {
 public:
  HttpAgent(HttpAgent&&) noexcept;
  HttpAgent& operator=(HttpAgent&&) noexcept;
  ~HttpAgent();

  // GET with the extra header lines ("Name: value"); the body of a 200 reply up to
  // `body_limit` bytes (a longer one fails while reading).
  std::expected<HttpReply, HttpFailure> get(const std::string& url,
                                            const std::vector<std::string>& headers,
                                            size_t body_limit);

  struct State;

 private:
  friend HttpAgent make_http_agent(const HttpAgentOptions& options);
  explicit HttpAgent(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The agent with the program's settings: its user agent, a 60-second limit per request, 10
// seconds to connect and at least 1 KiB/s over any 15 seconds, TLS 1.2 or newer verified against the system's certificates, the proxy
// from the environment, redirects followed (a few, to https only).
HttpAgent make_http_agent(const HttpAgentOptions& options = {});

// Sets the client library up; once per process, before the first job. Called again, nothing.
void init_http_client();

// Ends every running request at once and every later one before it starts ("cancelled").
void cancel_http_requests();
// Tests: lets requests run again after cancel_http_requests.
void allow_http_requests();

}  // namespace orvel
