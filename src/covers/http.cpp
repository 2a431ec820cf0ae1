#include "covers/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "core/text.h"

namespace orvel {

namespace {

std::once_flag g_init_once;
std::atomic<bool> g_cancelled{false};

// Every live agent's transfer loop, so that cancelling wakes each one from its wait at once.
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::set<CURLM*>& registry() {
  static std::set<CURLM*> s;
  return s;
}

std::string cancelled_text() { return tr("Abgebrochen.", "Cancelled."); }

std::string deadline_text() {
  return tr("Zeitlimit der Aufgabe erreicht.", "The task's time limit was reached.");
}

std::string too_large_text(size_t limit) {
  return fmt(tr("Antwort größer als {} MiB", "Reply larger than {} MiB"), limit >> 20);
}

// What one transfer collects while it runs.
struct Transfer {
  CURL* easy = nullptr;
  size_t limit = 0;
  std::vector<uint8_t> body;
  long skipped_status = 0;  // a reply other than 200, whose body is not read
  bool too_large = false;
  bool cancelled = false;
};

size_t on_data(char* data, size_t, size_t n, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (g_cancelled.load(std::memory_order_relaxed)) {
    t.cancelled = true;
    return 0;
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    // The status is all the callers look at: stop instead of reading what follows.
    t.skipped_status = status;
    return 0;
  }
  if (t.body.empty()) {
    curl_off_t declared = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0 && static_cast<uint64_t>(declared) > t.limit) {
      t.too_large = true;
      return 0;
    }
  }
  if (n > t.limit - t.body.size()) {
    t.too_large = true;
    return 0;
  }
  t.body.insert(t.body.end(), data, data + n);
  return n;
}

std::string first_set(const EnvironmentLookup& getenv, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (const char* v = getenv(name); v && *v) return v;
  return {};
}

}  // namespace

struct HttpAgent::State {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  HttpAgentOptions options;

  bool cancelled() const {
    return g_cancelled.load() || (options.cancel && options.cancel->load());
  }

  ~State() {
    if (multi) {
      std::lock_guard lock(registry_mutex());
      registry().erase(multi);
    }
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

ProxySettings proxy_from_environment(const EnvironmentLookup& getenv) {
  ProxySettings s;
  s.proxy = first_set(
      getenv, {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"});
  s.no_proxy = first_set(getenv, {"NO_PROXY", "no_proxy"});
  return s;
}

void init_http_client() {
  std::call_once(g_init_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void cancel_http_requests() {
  g_cancelled.store(true);
  std::lock_guard lock(registry_mutex());
  for (CURLM* m : registry()) curl_multi_wakeup(m);
}

void allow_http_requests() { g_cancelled.store(false); }

HttpAgent::HttpAgent(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpAgent::HttpAgent(HttpAgent&&) noexcept = default;
HttpAgent& HttpAgent::operator=(HttpAgent&&) noexcept = default;
HttpAgent::~HttpAgent() = default;

HttpAgent make_http_agent(const HttpAgentOptions& options) {
  init_http_client();
  auto s = std::make_unique<HttpAgent::State>();
  s->options = options;
  s->easy = curl_easy_init();
  s->multi = curl_multi_init();
  if (s->multi) {
    std::lock_guard lock(registry_mutex());
    registry().insert(s->multi);
  }
  if (CURL* e = s->easy) {
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->error);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A name lookup that hangs must not hold the job when it is cancelled.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.max_redirects);
    // The hosts are the program's own settings; a redirect, which the server chooses, may
    // only lead to another TLS address.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's own trust store where the TLS library has one apart from a CA file
    // (Windows); elsewhere the option is ignored.
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (!options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
    // The client's own reading of the environment differs (http_proxy only in lower case,
    // HTTPS_PROXY only for https URLs); the proxy is always set here, empty for none.
    const ProxySettings proxy =
        proxy_from_environment([](const char* n) { return std::getenv(n); });
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_data);
  }
  return HttpAgent(std::move(s));
}

std::expected<HttpReply, HttpFailure> HttpAgent::get(const std::string& url,
                                                     const std::vector<std::string>& headers,
                                                     size_t body_limit) {
  State& s = *state_;
  if (s.cancelled()) return std::unexpected(HttpFailure{cancelled_text(), false, HttpFailure::JobEnd::Cancelled});
  if (!s.easy || !s.multi)
    return std::unexpected(
        HttpFailure{tr("HTTP-Client nicht verfügbar", "HTTP client not available"), false});
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds timeout = s.options.timeout;
  bool deadline_first = false;  // the job's deadline comes before the request's own limit
  if (s.options.deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*s.options.deadline - Clock::now());
    // curl counts its limit in whole milliseconds and may end a request a little before the
    // deadline: a request with only a few milliseconds left is not started at all.
    if (left < std::chrono::milliseconds(10))
      return std::unexpected(HttpFailure{deadline_text(), false, HttpFailure::JobEnd::Deadline});
    deadline_first = left < timeout;
    timeout = std::min(timeout, left);
  }
  curl_easy_setopt(s.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));

  Transfer t;
  t.easy = s.easy;
  t.limit = body_limit;
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  s.error[0] = 0;
  curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.easy, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(s.easy, CURLOPT_WRITEDATA, &t);

  CURLcode result = CURLE_FAILED_INIT;
  bool done = false;
  if (curl_multi_add_handle(s.multi, s.easy) == CURLM_OK) {
    int running = 1;
    while (true) {
      if (curl_multi_perform(s.multi, &running) != CURLM_OK || !running) break;
      if (s.cancelled()) {
        t.cancelled = true;
        break;
      }
      // A job's own cancellation wakes nobody: it is seen within a quarter of a second.
      if (curl_multi_poll(s.multi, nullptr, 0, 250, nullptr) != CURLM_OK) break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(s.multi, &left))
      if (m->msg == CURLMSG_DONE && m->easy_handle == s.easy) {
        result = m->data.result;
        done = true;
      }
    curl_multi_remove_handle(s.multi, s.easy);
  }
  curl_easy_setopt(s.easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);

  long status = 0;
  curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
  if (t.cancelled || (!done && s.cancelled()))
    return std::unexpected(HttpFailure{cancelled_text(), status == 200, HttpFailure::JobEnd::Cancelled});
  if (done && result == CURLE_OK)
    return HttpReply{status, status == 200 ? std::move(t.body) : std::vector<uint8_t>{}};
  if (done && result == CURLE_WRITE_ERROR && t.skipped_status != 0)
    return HttpReply{t.skipped_status, {}};
  // A 4xx or 5xx status is the reply whatever became of its body, which is never read: one
  // that breaks off or does not decode before its first byte reached us changes nothing.
  if (status >= 400) return HttpReply{status, {}};
  if (t.too_large) return std::unexpected(HttpFailure{too_large_text(body_limit), true});
  if (result == CURLE_OPERATION_TIMEDOUT && deadline_first &&
      !std::string_view(s.error).starts_with("Operation too slow"))
    return std::unexpected(HttpFailure{deadline_text(), status == 200, HttpFailure::JobEnd::Deadline});
  if (result == CURLE_OPERATION_TIMEDOUT &&
      std::string_view(s.error).starts_with("Operation too slow"))
    return std::unexpected(HttpFailure{
        fmt(tr("Der Server sendete zu langsam (unter {} Bytes/s für {} s).",
               "The server sent too slowly (below {} bytes/s for {} s)."),
            s.options.low_speed_bytes, s.options.low_speed_time.count()),
        status == 200});
  std::string text = s.error[0] ? std::string(s.error) : std::string(curl_easy_strerror(result));
  return std::unexpected(HttpFailure{std::move(text), status == 200});
}

}  // namespace orvel
