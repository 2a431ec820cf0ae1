// A scripted desktop for tests: every dialog request is recorded and answered from a queue of
// replies (a cancel when the queue is empty), and the opener and the clipboard record what
// they were given.
//
//   orvel::test::FakePlatform platform;
//   platform.choose({dir / "a.sfc", dir / "b.sfc"});  // the next dialog returns these
//   platform.cancel();                                 // the one after is cancelled
//   ...
//   EXPECT_EQ(platform.requests[0].kind, orvel::DialogKind::OpenFiles);
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace orvel::test {

class FakePlatform : public Platform {
 public:
  std::vector<DialogRequest> requests;                                    // every dialog, in order
  std::deque<std::optional<std::vector<std::filesystem::path>>> replies;  // none: cancel
  std::vector<std::string> opened;        // targets handed to the opener
  std::optional<std::string> open_error;  // when set, opening fails with this text
  std::vector<std::string> clipboard;     // every text put on the clipboard

  void choose(std::vector<std::filesystem::path> paths) { replies.emplace_back(std::move(paths)); }
  void cancel() { replies.emplace_back(std::nullopt); }

  std::vector<std::filesystem::path> file_dialog(const DialogRequest& request) override {
    requests.push_back(request);
    if (replies.empty()) return {};
    auto reply = std::move(replies.front());
    replies.pop_front();
    return reply ? *reply : std::vector<std::filesystem::path>{};
  }

  std::expected<void, std::string> open_with_default(const std::string& target) override {
    opened.push_back(target);
    if (open_error) return std::unexpected(*open_error);
    return {};
  }

  void set_clipboard(const std::string& text) override { clipboard.push_back(text); }
};

}  // namespace orvel::test
