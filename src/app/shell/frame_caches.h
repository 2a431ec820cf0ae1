// What the frame loop keeps between frames so that a frame stays cheap with a large library:
// the filter and order results, answers of file-system checks for about a second, and when a
// cover file that could not be loaded may be tried again. None of it is seen by the user; it
// only spares work. Also the list thumbnails and the detail cover built on them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "app/app.h"
#include "app/views/list_order.h"

namespace orvel {

using FrameClock = std::chrono::steady_clock;

// How long a file-system answer is trusted, and how long a cover file that failed to load
// rests before the next attempt.
inline constexpr FrameClock::duration FILE_CHECK_TTL = std::chrono::seconds(1);

// How long stopping the checker waits for a query under way before it leaves the thread to
// finish on its own (a file on a hung network mount must not stop the program's exit).
inline constexpr FrameClock::duration FILE_CHECK_STOP_GRACE = std::chrono::seconds(1);

// Answers of "is this file there" per key (a ROM id), each asked again once it is older than
// FILE_CHECK_TTL or when the path behind the key changed. The file system is asked on a thread
// of its own, so that a file on a hung network mount never stops a frame: until the first
// answer for a key arrives it counts as present, and an answer that changes asks for a frame.
class FileCheckCache {
 public:
  // Runs later on the checking thread, when the record it was made from may have been moved
  // or freed: it must own copies of everything it reads.
  using Query = std::function<bool()>;

  FileCheckCache();
  ~FileCheckCache();  // stop()
  FileCheckCache(const FileCheckCache&) = delete;
  FileCheckCache& operator=(const FileCheckCache&) = delete;

  // The last answer for `key`; a stale or missing one is asked for with `query`.
  bool present(uint64_t key, std::string_view path, FrameClock::time_point now, Query query);
  // Tests: waits until every query asked for so far has been answered.
  void wait_idle();
  // Drops the queries not yet asked and joins the thread; a query still running after
  // FILE_CHECK_STOP_GRACE is left to end on its own thread, which then touches nothing but its
  // own state. No query is asked afterwards. Calling it again does nothing.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Remembers cover files that could not be read or decoded, so that a broken cover costs one
// attempt per FILE_CHECK_TTL instead of one per frame.
class RetryGate {
 public:
  bool may_try(uint64_t key, std::string_view file, FrameClock::time_point now) const;
  void failed(uint64_t key, std::string_view file, FrameClock::time_point now);
  void succeeded(uint64_t key) { failures_.erase(key); }

 private:
  struct Failure {
    std::string file;
    FrameClock::time_point at;
  };
  std::unordered_map<uint64_t, Failure> failures_;
};

class ViewCovers;    // app/views/view_covers.h
class CoverDecoder;  // app/views/cover_decoder.h

struct FrameCaches {
  ListCache lists;
  FileCheckCache links;      // list rows: is a linked ROM's file there
  RetryGate emulator_icons;  // by emulator id

  // Each view's covers (made when it is first drawn), the detail panel's textures by ROM id,
  // the count of the views' frames that orders what they showed, and the 3D view's cover file.
  std::shared_ptr<ViewCovers> list_covers, gallery_covers, carousel, detail_covers;
  std::map<uint64_t, CachedTexture> detail_textures;
  uint64_t cover_tick = 0;
  // The 3D view's cover: its decoder, the pictures' ticket (raised when a file changes under
  // its name) and the failures' rest.
  std::shared_ptr<CoverDecoder> scene_decoder;
  uint64_t scene_ticket = 0;
  RetryGate scene_cover;  // by ROM id
};

// The App's caches (made on first use).
FrameCaches& frame_caches(App& app);
inline ListCache& list_cache(App& app) { return frame_caches(app).lists; }

// The ROM record of a view's id: found through the frame's filter results, else by a search of
// the library. Nullptr when there is none.
const Rom* view_rom(App& app, uint64_t id);

// Drops the list thumbnails of the listed ROMs that no longer have a cover.
void prune_thumbnails(App& app, std::span<const ListEntry> rows);

// The 96-pixel thumbnail "thumb-{id}" of a ROM's cover for a list row that is drawn, between
// the list's begin_frame and end_frame (view_covers.h): asked of the decoder when missing or
// made from another cover file, kept in App.thumb_textures. A file that cannot be read or
// decoded leaves an older entry as it is and is tried again a second later. None when the ROM
// has no cover (its entry is dropped) or nothing arrived yet.
const Texture* row_thumbnail(App& app, const Rom& rom,
                             FrameClock::time_point now = FrameClock::now());

// For a list row of a linked ROM: whether its file is there (rom_file_present), asked of the
// file system at most once a second per ROM and never on the calling thread (see
// FileCheckCache: present until the first answer is in). The check keeps its own copy of the
// paths, not the record.
bool linked_file_present(App& app, const Rom& rom, FrameClock::time_point now = FrameClock::now());

// Keeps App.detail_cover the texture "cover-{id}" of the selected ROM's cover (at most 1024
// pixels a side, decoded off this thread): none without a selection or cover, unchanged for an
// id that names no ROM, none while another ROM's picture is decoded, an older picture of the
// same ROM while its new file is. A cover that fails to load is tried again a second later.
void update_detail_cover(App& app, FrameClock::time_point now = FrameClock::now());

}  // namespace orvel
