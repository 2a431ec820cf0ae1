// The interface side of the cover jobs: the state of the cover picker while it is open, and
// the receiving ends of the three kinds of job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "covers/channel.h"
#include "covers/messages.h"
#include "covers/repositories.h"
#include "ui/texture.h"

namespace orvel {

struct CoverPreview {
  std::string name;
  Texture texture;  // "preview-{name}"
};

struct DownloadedCover {
  std::string name;
  std::vector<uint8_t> bytes;  // encoded, as downloaded
};

// The names the picker showed last, kept so that a frame whose list and search text did not
// change scores nothing: which list (App.cover_names by its version, buffer and length) and
// search they were made from, and their indices in that list.
struct ShownCoverNames {
  bool made = false;
  uint64_t version = 0;
  const void* data = nullptr;
  size_t size = 0;
  std::string search;
  std::vector<uint32_t> indices;
};

// The cover picker of one ROM. Closing it (dropping the value) releases its texture and bytes.
struct CoverBrowser {
  uint64_t rom_id = 0;
  CoverKind kind = CoverKind::Boxart;
  std::string search{};
  std::optional<std::string> selected{};  // the name picked in the list
  std::optional<std::string> pending{};   // the name whose preview download runs
  std::optional<CoverPreview> preview{};
  std::optional<DownloadedCover> downloaded{};  // what applying the cover stores
  std::optional<std::string> preview_error{};  // why the selected name's preview failed
  ShownCoverNames shown{};
};

}  // namespace orvel
