// The filter every library view shares, the name, score and region orders, the grouped rows of
// the list view and the order of the gallery, carousel and 3D view.
//
// The free functions are pure functions of `App`. `ListCache` gives the same results to the
// frame loop without redoing them every frame: it keeps the per-ROM sort keys and scores and
// the last results, and compares their inputs with the library each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "core/fuzzy.h"
#include "core/system.h"

namespace orvel {

// One ROM that passed `filter_roms`: its id and its best fuzzy score (0 for an empty query).
struct RomHit {
  uint64_t id = 0;
  int32_t score = 0;

  bool operator==(const RomHit&) const = default;
};

// One line of the list view: a group header (`header` set; key, title, count, collapsed) or the
// row of one ROM (`id`).
struct ListEntry {
  bool header = false;
  uint64_t id = 0;
  std::string key;
  std::string title;
  uint64_t count = 0;  // hits in the group, collapsed or not
  bool collapsed = false;

  static ListEntry row(uint64_t rom_id) {
    ListEntry e;
    e.id = rom_id;
    return e;
  }
  static ListEntry group(std::string key, std::string title, uint64_t count, bool collapsed) {
    ListEntry e;
    e.header = true;
    e.key = std::move(key);
    e.title = std::move(title);
    e.count = count;
    e.collapsed = collapsed;
    return e;
  }
  bool operator==(const ListEntry&) const = default;
};
using ListRow = ListEntry;

// ROM id -> score of its hit.
using ScoreMap = std::unordered_map<uint64_t, int32_t>;

// The groups of the `Region` and `Game` orders, in the order their keys were first seen.
struct GroupMap {
  struct Group {
    std::string key;
    std::string title;
    std::vector<uint64_t> ids;  // in hit order
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> index;  // key -> position in `groups`

  const Group* find(std::string_view key) const;
};

// What the list side panel gets besides the rows.
struct ListCounts {
  size_t rom_rows = 0;     // ROM rows among the rows (collapsed groups add none)
  size_t system_roms = 0;  // ROMs of App.system in the library, whatever the filters
  bool library_empty = true;

  bool operator==(const ListCounts&) const = default;
};

// Walks App.db.roms from `pos` and returns the next ROM that passes the filters, with its score
// for `query` (App.search_query, prepared once); `pos` is left just after it. None at the end.
std::optional<RomHit> next_rom_hit(const App& app, const FuzzyQuery& query, size_t& pos);
// Every hit, in library order.
std::vector<RomHit> filter_roms(const App& app);

// A search text that is not blank counts as an active search.
bool search_active(const App& app);

// The lower-cased name of a ROM as its sort key (full Unicode lower-casing).
std::string name_sort_key(std::string_view name);
// Byte-wise "less than" of two sort keys (unsigned bytes, a prefix first).
inline bool key_less(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

// Strict "less than" over ROM ids for stable sorts. An id that names no ROM counts as empty text.
bool cmp_by_name(const App& app, uint64_t a, uint64_t b);
bool cmp_by_name_in(std::span<const Rom> roms, uint64_t a, uint64_t b);
bool cmp_by_score(bool searching, const ScoreMap& scores, const App& app, uint64_t a, uint64_t b);
bool cmp_by_region(const App& app, uint64_t a, uint64_t b);
bool cmp_group_titles(const GroupMap& groups, std::string_view a, std::string_view b);

// The groups of App.list_sort (Region or Game) over the hits; empty for AToZ.
GroupMap build_groups(const App& app, std::span<const RomHit> hits);

// The list view's rows for App.list_sort.
std::vector<ListEntry> build_list_entries(const App& app, std::span<const RomHit> hits);
// The order of the gallery, carousel and 3D view: hit ids by name, whatever the list order.
std::vector<uint64_t> view_order(const App& app, std::span<const RomHit> hits);

ListCounts list_counts(const App& app, std::span<const ListEntry> rows);
size_t system_rom_count(const App& app);

// The results of the functions above for the current `App`, rebuilt only where an input
// changed. The search, filter and order settings are compared every call. The library is
// compared (by fingerprints of each ROM's texts, tags, system and favourite mark) only after
// `invalidate` or when its length changed: the frame loop invalidates after running the
// frame's actions, and whoever else changes those fields of App.db must call it too.
class ListCache {
 public:
  void invalidate() { library_dirty_ = true; }

  // Hits of `filter_roms`, rows of `build_list_entries` and `list_counts`.
  struct ListModel {
    std::vector<RomHit> hits;
    std::vector<ListEntry> rows;
    ListCounts counts;
  };
  // Hits of `filter_roms`, ids of `view_order` and `system_rom_count`.
  struct ViewModel {
    std::vector<RomHit> hits;
    std::vector<uint64_t> ids;
    size_t system_roms = 0;
  };

  const ListModel& list(const App& app);
  const ViewModel& view(const App& app);

  // What the filter strip shows: `tags_of_system` for App.system, and whether a ROM of that
  // system is a favourite. Rebuilt when the system or the library changed.
  struct SystemTags {
    std::vector<std::string> tags;
    bool any_favourite = false;
  };
  const SystemTags& system_tags(const App& app);

  // The ROM of a hit of the last results, found without walking the library; nullptr when the
  // id is no hit or the library moved since.
  const Rom* hit_rom(const App& app, uint64_t id) const;

 private:
  // One ROM as last seen (by fingerprints of the fields the filter and the orders read), with
  // what was derived from it. The texts themselves are read from the library when needed.
  struct Entry {
    uint64_t id = 0;
    uint64_t texts = 0;  // name, internal title, region, CRC text, group
    uint64_t tags = 0;
    System system = System::Snes;
    bool favorite = false;

    std::optional<int32_t> score;  // for `query_`, valid while `scored`
    bool scored = false;
    bool keyed = false;  // the keys below are valid
    std::string name_key;
    std::string region_key, region_title, region_title_key;
    std::string game_key, game_title, game_title_key;
  };

  bool sync(const App& app);  // true when the hits may have changed
  void realign(const App& app);
  static void derive_keys(Entry& e, const Rom& rom);
  void rebuild_hits(const App& app);

  std::vector<Entry> entries_;
  bool library_dirty_ = true;
  std::unordered_map<uint64_t, size_t> by_id_;  // hit id -> entry and library position
  std::string query_;
  std::optional<FuzzyQuery> fuzzy_;
  bool lang_english_ = false;
  bool have_filter_ = false;
  System system_ = System::Snes;
  bool favorites_only_ = false;
  std::vector<std::string> tag_filters_;
  uint64_t hits_version_ = 0;  // counts rebuilds of `hits_`
  std::vector<RomHit> hits_;

  ListModel list_;
  uint64_t list_hits_version_ = ~0ull;
  ListSort list_sort_ = ListSort::AToZ;
  std::vector<std::string> list_toggled_;

  ViewModel view_;
  uint64_t view_hits_version_ = ~0ull;

  uint64_t library_version_ = 0;  // counts the changes found in the library
  SystemTags tags_;
  uint64_t tags_version_ = ~0ull;
  System tags_system_ = System::Snes;
};

}  // namespace orvel
