/*
 * Runs the agent from covers/http.h against servers on loopback whose handlers choose status,
 * delay, body length and pace, and checks what comes back as a reply and what as a failure.
 * Failures are told apart by their text, by whether the body was already being read, and by
 * whether the job itself was ended. Tests that send requests first clear the proxy variables
 * through a guard, which restores them at scope end. Time checks pair a short limit with a much
 * longer server delay, so an early return can only come from the limit. The TLS test starts
 * openssl as a child process and waits until it takes connections.
 */
#include "covers/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "core/text.h"
#include "core/utf8path.h"
#include "helpers/http_server.h"
#include "helpers/programs.h"
#include "helpers/system_calls.h"
#include "helpers/temp_dir.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using test::HttpServer;
using test::Reply;
using test::Request;

const std::vector<std::string> NO_HEADERS;

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
 public:
  // A null value removes the variable, which is not the same as setting it to an empty string.
  void set(const char* name, const char* value) {
    // Only the first call for a name records the old value. When clear_proxies has unset
    // HTTPS_PROXY and a test then sets it to its own proxy, the machine's original value is still
    // the one restored.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // Copied into a string because the pointer from getenv may go stale once the environment
      // changes. nullopt records that the variable did not exist.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      test::set_env(name, value);
    else
      test::unset_env(name);
  }
  // Variables that did not exist before are removed again rather than left empty.
  ~EnvGuard() {
    for (auto& [name, value] : saved_)
      if (value)
        test::set_env(name.c_str(), *value);
      else
        test::unset_env(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// No proxy of the machine may stand between the tests and their loopback servers; texts in
// English.
void clear_proxies(EnvGuard& env) {
  // The failure texts compared in these tests are the English ones, so the language has to be set
  // before a request fails.
  lang_english = true;
  for (const char* n : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
                        "http_proxy", "NO_PROXY", "no_proxy"})
    env.set(n, nullptr);
}

TEST(HttpAgent, SendsItsUserAgentAndHeadersAndTakesEveryStatusAsAReply) {
  EnvGuard env;
  clear_proxies(env);
  HttpServer server([](const Request& r) {
    if (r.target == "/ok") return Reply{200, "hello"};
    if (r.target == "/missing") return Reply{404, "not here"};
    if (r.target == "/limit") return Reply{403, std::string(5000, 'e')};
    if (r.target.starts_with("/cut")) {
      // The status line and headers come, the declared body does not.
      Reply cut{std::stoi(r.target.substr(4))};
      // Without this the server would declare the real length of the empty body. The header below
      // promises 100 bytes instead, so the connection ends before the body is complete.
      cut.declare_length = false;
      cut.headers = {"Content-Length: 100"};
      return cut;
    }
    if (r.target == "/bad-gzip") {
      Reply bad{404, "not gzip at all"};
      bad.headers = {"Content-Encoding: gzip"};
      return bad;
    }
    // Reached by "/other", which has no branch of its own.
    return Reply{500, "broken"};
  });
  HttpAgent agent = make_http_agent();
  auto ok = agent.get(server.origin() + "/ok", {"Accept: application/vnd.github+json"}, 1000);
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(std::string(ok->body.begin(), ok->body.end()), "hello");
  const Request first = server.requests().at(0);
  EXPECT_EQ(first.header("User-Agent"), "Orvel/3.0.4");
  EXPECT_EQ(first.header("Accept"), "application/vnd.github+json");

  // Other statuses are replies too, and their bodies are not kept (not even a large one, nor
  // one that breaks off or cannot be decoded).
  for (auto [path, status] : {std::pair{"/missing", 404},
                              {"/limit", 403},
                              {"/other", 500},
                              {"/cut404", 404},
                              {"/cut429", 429},
                              {"/bad-gzip", 404}}) {
    // The limit of 10 bytes is far below the 5000 bytes of "/limit", yet that request must
    // succeed: the size limit does not turn a 403 into a failure.
    auto r = agent.get(server.origin() + path, NO_HEADERS, 10);
    ASSERT_TRUE(r) << path << ": " << r.error().text;
    EXPECT_EQ(r->status, status);
    EXPECT_TRUE(r->body.empty());
  }
}

TEST(HttpAgent, ConnectionFailuresAndSlowRepliesFailBeforeAnyReply) {
  EnvGuard env;
  clear_proxies(env);
  HttpAgent agent = make_http_agent();
  // Nothing is expected to listen on a free port, so the connection is refused. The text must name
  // the host, so that a user can tell which server failed.
  auto refused = agent.get("http://127.0.0.1:" + std::to_string(HttpServer::free_port()) + "/",
                           NO_HEADERS, 100);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().reading_body);
  EXPECT_NE(refused.error().text.find("127.0.0.1"), std::string::npos) << refused.error().text;

  HttpServer server([](const Request& r) {
    Reply slow{200, "late"};
    slow.delay = r.target == "/slow" ? 3s : 0ms;
    return slow;
  });
  HttpAgentOptions quick;
  quick.timeout = 300ms;
  HttpAgent impatient = make_http_agent(quick);
  const auto start = std::chrono::steady_clock::now();
  auto slow = impatient.get(server.origin() + "/slow", NO_HEADERS, 100);
  // The bound lies between the agent's 300 ms timeout and the server's 3 s delay, so passing it
  // shows that the timeout ended the request and not the late reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ASSERT_FALSE(slow);
  EXPECT_FALSE(slow.error().reading_body);
  EXPECT_NE(slow.error().text.find("timed out"), std::string::npos) << slow.error().text;
}

TEST(HttpAgent, DrippingRepliesDeadlinesAndAJobsOwnCancellationEndRequests) {
  EnvGuard env;
  clear_proxies(env);
  HttpServer server([](const Request& r) {
    Reply drip{200, "x"};
    // At 10 bytes a second these 1000 bytes take about 100 s, so a request that ends within
    // seconds was stopped by the agent.
    drip.filler = 1000;
    drip.drip = 100ms;  // 10 bytes a second
    if (r.target == "/late") drip.delay = 3s;
    return drip;
  });
  using Clock = std::chrono::steady_clock;
  // Below the low-speed limit for its whole span: ended long before the request's own limit.
  HttpAgentOptions options;
  options.timeout = 20s;
  options.low_speed_bytes = 100;
  options.low_speed_time = 1s;
  Clock::time_point start = Clock::now();
  auto slow = make_http_agent(options).get(server.origin() + "/drip", NO_HEADERS, 1 << 20);
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text, "The server sent too slowly (below 100 bytes/s for 1 s).");
  EXPECT_TRUE(slow.error().reading_body);
  // The low-speed limit fails this one request; it does not mark the job as ended, unlike the
  // deadline and the cancellation below.
  EXPECT_EQ(slow.error().job_end, HttpFailure::JobEnd::No);

  // The job's deadline shortens a request under way, and no request starts after it.
  options.deadline = Clock::now() + 600ms;
  // The options still hold the 20 s timeout and the 1 s low-speed span. The deadline after 600 ms
  // comes before both, and before the 3 s delay of "/late", so it is the one that must be
  // reported.
  HttpAgent bounded = make_http_agent(options);
  start = Clock::now();
  auto late = bounded.get(server.origin() + "/late", NO_HEADERS, 1 << 20);
  EXPECT_LT(Clock::now() - start, 2s);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().job_end, HttpFailure::JobEnd::Deadline);
  EXPECT_EQ(late.error().text, "The task's time limit was reached.");
  const size_t asked = server.requests().size();
  auto after = bounded.get(server.origin() + "/late", NO_HEADERS, 1 << 20);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().job_end, HttpFailure::JobEnd::Deadline);
  // An unchanged count proves that the second request failed without reaching the server.
  EXPECT_EQ(server.requests().size(), asked);

  // The job's own flag ends its request, and only its own.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // This deadline has already passed; left in place it would end the next request as Deadline
  // instead of Cancelled.
  options.deadline.reset();
  options.cancel = flag;
  HttpAgent cancellable = make_http_agent(options);
  // Sets the flag after 300 ms, while the request waits out the 3 s delay and before the 1 s
  // low-speed span is over.
  std::thread later([&] {
    std::this_thread::sleep_for(300ms);
    flag->store(true);
  });
  start = Clock::now();
  auto cancelled = cancellable.get(server.origin() + "/late", NO_HEADERS, 1 << 20);
  // Joined before the assertions, because a failing ASSERT returns from the test and destroying a
  // thread that is still joinable terminates the program.
  later.join();
  EXPECT_LT(Clock::now() - start, 2s);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().job_end, HttpFailure::JobEnd::Cancelled);
}

TEST(HttpAgent, BodiesPastTheLimitStopWhileTheyStreamIn) {
  EnvGuard env;
  clear_proxies(env);
  HttpServer server([](const Request& r) {
    Reply big{200, "begin"};
    big.filler = 64u << 20;                     // far more than the limit below
    big.declare_length = r.target == "/sized";  // else it ends with the connection
    return big;
  });
  HttpAgent agent = make_http_agent();
  for (const char* path : {"/sized", "/streamed"}) {
    const auto start = std::chrono::steady_clock::now();
    auto r = agent.get(server.origin() + path, NO_HEADERS, 1u << 20);
    ASSERT_FALSE(r) << path;
    // Holds for "/sized" as well: even with the length declared up front, the failure counts as
    // one of the body phase.
    EXPECT_TRUE(r.error().reading_body) << path;
    EXPECT_EQ(r.error().text, "Reply larger than 1 MiB");
    // Stopped at the limit: nowhere near the time 64 MiB take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << path;
  }
  // Exactly at the limit is fine.
  HttpServer exact([](const Request&) { return Reply{200, std::string(4096, 'b')}; });
  // The limit is inclusive: 4096 bytes pass a limit of 4096.
  auto r = agent.get(exact.origin() + "/", NO_HEADERS, 4096);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->body.size(), 4096u);
}

TEST(HttpAgent, RedirectsAreFollowedOnlyToHttps) {
  EnvGuard env;
  clear_proxies(env);
  // Declared before the server whose handler refers to it, so it is destroyed after that server.
  HttpServer target([](const Request&) { return Reply{200, "image"}; });
  HttpServer server([&](const Request& r) {
    Reply moved{302, ""};
    if (r.target == "/to-http") moved.headers = {"Location: " + target.origin() + "/x"};
    if (r.target == "/to-file") moved.headers = {"Location: file:///etc/passwd"};
    return moved;
  });
  HttpAgent agent = make_http_agent();
  for (const char* path : {"/to-http", "/to-file"}) {
    // The first request itself goes to a plain http address and is allowed; the https rule applies
    // to where a redirect leads.
    auto r = agent.get(server.origin() + path, NO_HEADERS, 1000);
    ASSERT_FALSE(r) << path;
    EXPECT_FALSE(r.error().reading_body);
  }
  // The redirect is refused before a connection is made, not after fetching the reply.
  EXPECT_TRUE(target.requests().empty());
}

TEST(HttpAgent, ProxyOrderOfTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    ProxySettings want;
  };
  // The cases pin this order: ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, then the http_proxy
  // names. With all_proxy "a" and HTTPS_PROXY "s" the result is "a". NO_PROXY goes before no_proxy
  // and is reported even when no proxy is set.
  const Case cases[] = {
      {{}, {"", ""}},
      {{{"http_proxy", "h"}, {"HTTPS_PROXY", "s"}}, {"s", ""}},
      {{{"all_proxy", "a"}, {"HTTPS_PROXY", "s"}}, {"a", ""}},
      {{{"ALL_PROXY", "A"}, {"all_proxy", "a"}}, {"A", ""}},
      {{{"https_proxy", "s"}, {"HTTP_PROXY", "H"}}, {"s", ""}},
      {{{"http_proxy", "h"}}, {"h", ""}},
      {{{"ALL_PROXY", ""}, {"http_proxy", "h"}}, {"h", ""}},  // empty counts as not set
      {{{"http_proxy", "h"}, {"NO_PROXY", "N"}, {"no_proxy", "n"}}, {"h", "N"}},
      {{{"no_proxy", "n"}}, {"", "n"}},
  };
  for (const Case& c : cases) {
    // Stands in for getenv, with null for a missing name, so the real environment is neither read
    // nor changed and no guard is needed.
    ProxySettings got = proxy_from_environment([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(got.proxy, c.want.proxy);
    EXPECT_EQ(got.no_proxy, c.want.no_proxy);
  }
}

TEST(HttpAgent, RequestsGoThroughTheProxyOfHttpsProxyUnlessNoProxyNamesTheHost) {
  EnvGuard env;
  clear_proxies(env);
  HttpServer origin([](const Request&) { return Reply{200, "direct"}; });
  HttpServer proxy([](const Request&) { return Reply{200, "via proxy"}; });
  env.set("HTTPS_PROXY", proxy.origin().c_str());
  const std::string url = origin.origin() + "/listing";
  {
    HttpAgent agent = make_http_agent();
    auto r = agent.get(url, NO_HEADERS, 100);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(std::string(r->body.begin(), r->body.end()), "via proxy");
    // A proxy receives the whole URL as the request target, where a direct server gets just the
    // path. HTTPS_PROXY is used here although the URL is plain http.
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{url});
    EXPECT_TRUE(origin.requests().empty());
  }
  env.set("NO_PROXY", "127.0.0.1");
  // A new agent is made after the change, so the test does not depend on when an agent reads the
  // environment.
  HttpAgent agent = make_http_agent();
  auto r = agent.get(url, NO_HEADERS, 100);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(std::string(r->body.begin(), r->body.end()), "direct");
  // Still the one request from the block above, so the second went around the proxy.
  EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST(HttpAgent, CancellingEndsAWaitingRequestAtOnce) {
  EnvGuard env;
  clear_proxies(env);
  HttpServer server([](const Request&) {
    Reply r{200, "late"};
    r.delay = 20s;
    return r;
  });
  // Stays empty until the job thread has stored its outcome; the inner expected then tells reply
  // from failure. It is read only after the join.
  std::optional<std::expected<HttpReply, HttpFailure>> result;
  std::thread job([&] {
    HttpAgent agent = make_http_agent();
    result = agent.get(server.origin() + "/", NO_HEADERS, 100);
  });
  while (server.requests().empty()) std::this_thread::sleep_for(5ms);
  const auto start = std::chrono::steady_clock::now();
  // Called once the server has seen the request, so it hits one that is waiting for its reply. The
  // 500 ms bound is far below the 20 s delay.
  cancel_http_requests();
  job.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().text, "Cancelled.");
  // Later requests do not start either, until allowed again.
  HttpAgent agent = make_http_agent();
  EXPECT_FALSE(agent.get(server.origin() + "/", NO_HEADERS, 100));
  // The cancelled state outlives the agents, as the refused request above shows, so without this
  // call later tests in the same process would fail.
  allow_http_requests();
}

// A TLS server on loopback with a certificate made for this test alone.
class TlsServer {
 public:
  // Makes a self-signed certificate, starts the server with it and waits for it to accept.
  // Failures are not thrown but left in ok_, which the test must check before using url().
  explicit TlsServer(const test::TempDir& dir) {
    cert_ = utf8_from_path(dir / "cert.pem");
    const std::string key = utf8_from_path(dir / "key.pem");
    // The address is also given as an alternative name of type IP, because clients match an IP
    // host against that entry when they verify a certificate.
    ok_ = test::run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                             key, "-out", cert_, "-days", "2", "-subj", "/CN=127.0.0.1",
                             "-addext", "subjectAltName=IP:127.0.0.1"}) == 0;
    if (!ok_) return;
    port_ = HttpServer::free_port();
    // Cleared again so that the early returns below report failure; it turns true once the child
    // process runs.
    ok_ = false;
    auto command = test::tool_command(
        {"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port_),
         "-cert", cert_, "-key", key, "-www"});
    if (!command) return;
    auto child = start_process_reading_output(command->first, command->second);
    if (!child) return;
    // Its output is never read: it prints nothing with -quiet, and a full pipe only stalls it.
    output_ = child->output_fd;
    server_ = std::move(child->process);
    ok_ = true;
    // Ready once it takes connections.
    for (int i = 0; ok_ && i < 200; ++i) {
      test::Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(port_);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      test::close_socket(fd);
      if (up) return;
      std::this_thread::sleep_for(25ms);
    }
    // Reached when no try connected. The child may still be running and is stopped by the
    // destructor.
    ok_ = false;
  }
  ~TlsServer() {
    // The process is stopped before its output is closed, so it does not write into a closed pipe.
    test::stop_program(server_);
    if (output_ >= 0) test::close_output(output_);
  }
  bool ok() const { return ok_; }
  const std::string& cert() const { return cert_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  bool ok_ = false;
  ChildProcess server_;
  // Negative until a child was started, which tells the destructor that there is nothing to close.
  int output_ = -1;
  uint16_t port_ = 0;
  std::string cert_;
};

TEST(HttpAgent, TlsIsVerifiedAgainstTrustedCertificatesOnly) {
#ifdef _WIN32
  // Wine's Schannel accepts a certificate that nothing vouches for, where Windows' own refuses
  // it: what this test is about cannot be seen there.
  if (test::under_wine()) GTEST_SKIP() << "Wine's Schannel does not refuse untrusted certificates";
#endif
  EnvGuard env;
  clear_proxies(env);
  // Declared before the server so that the directory with certificate and key outlives the process
  // using them.
  test::TempDir dir("tls");
  TlsServer server(dir);
  ASSERT_TRUE(server.ok()) << "openssl could not make or serve the test certificate";

  HttpAgent agent = make_http_agent();
  auto refused = agent.get(server.url(), NO_HEADERS, 1u << 20);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().reading_body);
  EXPECT_NE(refused.error().text.find("certificate"), std::string::npos) << refused.error().text;

  HttpAgentOptions trusting;
  // The self-signed certificate is its own issuer, so naming it as the CA file is enough for the
  // same server to be accepted.
  trusting.ca_file = server.cert();
  HttpAgent trusted = make_http_agent(trusting);
  auto ok = trusted.get(server.url(), NO_HEADERS, 1u << 20);
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  EXPECT_FALSE(ok->body.empty());
}

}  // namespace
}  // namespace orvel
