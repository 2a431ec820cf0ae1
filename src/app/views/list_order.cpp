/*
 * Turns the library and the current search, filter and order settings into hits, then into list
 * rows or a name-sorted id list. Two routes lead there: the free functions compute everything from
 * App on each call, while ListCache keeps one entry per ROM and refreshes it in sync. Both share
 * best_score, has_all_tags and the SortItem sorters, so a change to those reaches both. In the
 * cache, sync must run before rebuild_hits, and version counters tell list, view and system_tags
 * separately whether their stored result is out of date.
 */
#include "app/views/list_order.h"

#include <algorithm>

#include "app/app.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/unicode.h"
#include "library/tags.h"

namespace orvel {

namespace {

// Linear walk that returns the first match, so its cost grows with the library.
const Rom* rom_by_id(std::span<const Rom> roms, uint64_t id) {
  for (const Rom& r : roms)
    if (r.id == id) return &r;
  return nullptr;
}

// Every filter has to match some tag, and an empty filter list lets each ROM pass. Tags {"RPG"}
// pass the filters {"rpg"} but fail {"rpg", "Hack"}.
bool has_all_tags(const std::vector<std::string>& tags, const std::vector<std::string>& filters) {
  for (const std::string& want : filters) {
    bool found = false;
    for (const std::string& tag : tags)
      if (equals_ignore_ascii_case(want, tag)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

// The best score of the query over name, internal title, region and CRC text.
std::optional<int32_t> best_score(const FuzzyQuery& query, std::string_view name,
                                  std::string_view internal_title, std::string_view region,
                                  std::string_view crc32) {
  // Stays empty when no text matches, which drops the ROM from the hits; a score of 0 is still a
  // match.
  std::optional<int32_t> best;
  for (std::string_view text : {name, internal_title, region, crc32}) {
    std::optional<int32_t> s = query.score(text);
    if (s && (!best || *s > *best)) best = s;
  }
  return best;
}

// The keys one hit is sorted by, computed before the sort instead of in every comparison. The
// views point into storage owned by the caller.
struct SortItem {
  uint64_t id = 0;
  int32_t score = 0;
  std::string_view name_key;         // lower-cased name
  std::string_view region;           // as stored
  std::string_view group_key;        // grouped orders: key of the ROM's group,
  std::string_view group_title;      // the title it would give the group,
  std::string_view group_title_key;  // and that title lower-cased
};

bool name_less(const SortItem& a, const SortItem& b) { return key_less(a.name_key, b.name_key); }

// Compares the region as stored, case included, whereas region groups are keyed by the lower-cased
// text. Inside the group "europe", ROMs marked "EUROPE" therefore come before those marked
// "Europe", each run sorted by name.
bool region_less(const SortItem& a, const SortItem& b) {
  int c = a.region.compare(b.region);
  if (c != 0) return c < 0;
  return name_less(a, b);
}

// During a search the higher score wins and names only break ties: scores 30 "zelda", 30
// "actraiser" and 50 "mario" give mario, actraiser, zelda. Equal names keep their library order
// because the sort is stable. Reorders the caller's items.
std::vector<ListEntry> rows_a_to_z(std::vector<SortItem>& items, bool searching) {
  std::stable_sort(items.begin(), items.end(), [searching](const SortItem& a, const SortItem& b) {
    if (searching && a.score != b.score) return a.score > b.score;
    return name_less(a, b);
  });
  std::vector<ListEntry> rows;
  rows.reserve(items.size());
  for (const SortItem& it : items) rows.push_back(ListEntry::row(it.id));
  return rows;
}

// Groups point at elements of `items` and the index holds views of their keys, so the items must
// stay put until the rows are built. The rows copy their texts and outlive them.
template <class Collapsed>
std::vector<ListEntry> rows_grouped(const std::vector<SortItem>& items, Collapsed collapsed) {
  // Walk the hits in library order; the first ROM of a key creates its group and fixes the
  // title, later ones only join it.
  struct Group {
    const SortItem* first;
    std::vector<const SortItem*> members;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(items.size());
  for (const SortItem& it : items) {
    // A new key gets the next free position. Keys "europe", "usa", "europe" create groups 0 and 1,
    // and the third hit joins group 0.
    auto [pos, fresh] = index.try_emplace(it.group_key, groups.size());
    if (fresh) groups.push_back(Group{&it, {}});
    groups[pos->second].members.push_back(&it);
  }
  // Sorts positions instead of the groups themselves, so the member vectors are not moved about.
  // Groups with equal titles keep the order in which they were first seen.
  std::vector<size_t> order(groups.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return key_less(groups[a].first->group_title_key, groups[b].first->group_title_key);
  });

  std::vector<ListEntry> rows;
  rows.reserve(items.size() + groups.size());
  for (size_t gi : order) {
    Group& g = groups[gi];
    std::stable_sort(g.members.begin(), g.members.end(),
                     [](const SortItem* a, const SortItem* b) { return region_less(*a, *b); });
    // The collapsed state has to be asked for before the key is moved into the header row.
    std::string key(g.first->group_key);
    bool shut = collapsed(key);
    rows.push_back(ListEntry::group(std::move(key), std::string(g.first->group_title),
                                    g.members.size(), shut));
    if (!shut)
      for (const SortItem* m : g.members) rows.push_back(ListEntry::row(m->id));
  }
  return rows;
}

// Scores play no part here, so an active search narrows the ids but does not reorder them.
std::vector<uint64_t> ids_by_name(std::vector<SortItem>& items) {
  std::stable_sort(items.begin(), items.end(), name_less);
  std::vector<uint64_t> ids;
  ids.reserve(items.size());
  for (const SortItem& it : items) ids.push_back(it.id);
  return ids;
}

// Group key and title of a ROM in the `Region` or `Game` order.
void group_of(ListSort sort, const Rom& rom, std::string& key, std::string& title) {
  // The region key comes from the stored text and only the title is translated, so a collapsed
  // region stays collapsed when the language changes.
  if (sort == ListSort::Region) {
    key = to_lower_full(rom.region);
    title = localize_info_text(rom.region);
  } else {
    title = group_key(rom);
    key = ascii_lower(title);
  }
}

// Sort keys of the hits, owned here, for the pure functions.
struct OwnedKeys {
  std::vector<std::string> strings;  // four per hit
  std::vector<SortItem> items;
};

OwnedKeys owned_keys(const App& app, std::span<const RomHit> hits, bool grouped) {
  OwnedKeys k;
  // Sized once, because the items keep views into these strings and later growth would move them.
  // Hit i owns slots 4i to 4i+3, so hit 2 uses 8 to 11. Moving OwnedKeys keeps the views valid; a
  // copy's items would still point into the original.
  k.strings.resize(hits.size() * 4);
  k.items.reserve(hits.size());
  const std::vector<Rom>& roms = app.db.roms;
  size_t pos = 0;
  for (size_t i = 0; i < hits.size(); ++i) {
    // Hits come in library order, so the next hit's ROM lies ahead; other lists fall back to a
    // full lookup.
    const Rom* rom = nullptr;
    for (size_t j = pos; j < roms.size(); ++j)
      if (roms[j].id == hits[i].id) {
        rom = &roms[j];
        pos = j + 1;
        break;
      }
    // A hit that lies behind `pos` sends the walk above to the end without moving `pos`, so later
    // hits in library order are still found ahead.
    if (!rom) rom = rom_by_id(roms, hits[i].id);
    std::string* s = &k.strings[i * 4];
    if (!rom) {
      // A missing ROM sorts as the empty name; it belongs to no group.
      if (!grouped) k.items.push_back(SortItem{hits[i].id, hits[i].score, s[0], {}, {}, {}, {}});
      continue;
    }
    s[0] = name_sort_key(rom->name);
    if (grouped) {
      group_of(app.list_sort, *rom, s[1], s[2]);
      s[3] = name_sort_key(s[2]);
    }
    k.items.push_back(SortItem{hits[i].id, hits[i].score, s[0], rom->region, s[1], s[2], s[3]});
  }
  return k;
}

}  // namespace

// The index is keyed by std::string, hence the copy for the lookup. The pointer returned is valid
// only until `groups` grows.
const GroupMap::Group* GroupMap::find(std::string_view key) const {
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &groups[it->second];
}

// The cheap checks on system, favourite and tags come first, so the fuzzy scoring runs only for
// ROMs that pass them.
std::optional<RomHit> next_rom_hit(const App& app, const FuzzyQuery& query, size_t& pos) {
  const std::vector<Rom>& roms = app.db.roms;
  while (pos < roms.size()) {
    const Rom& rom = roms[pos++];
    if (rom.system != app.system) continue;
    if (app.favorites_only && !rom.favorite) continue;
    if (!has_all_tags(rom.tags, app.tag_filters)) continue;
    if (std::optional<int32_t> s =
            best_score(query, rom.name, rom.internal_title, rom.region, rom.crc32))
      return RomHit{rom.id, *s};
  }
  return std::nullopt;
}

std::vector<RomHit> filter_roms(const App& app) {
  std::vector<RomHit> hits;
  FuzzyQuery query(app.search_query);
  size_t pos = 0;
  while (std::optional<RomHit> h = next_rom_hit(app, query, pos)) hits.push_back(*h);
  return hits;
}

bool search_active(const App& app) { return !is_blank(app.search_query); }

std::string name_sort_key(std::string_view name) { return to_lower_full(name); }

// Looks up both ROMs and lower-cases both names on each call; the list sorts avoid that by
// computing their SortItem keys beforehand.
bool cmp_by_name_in(std::span<const Rom> roms, uint64_t a, uint64_t b) {
  const Rom* ra = rom_by_id(roms, a);
  const Rom* rb = rom_by_id(roms, b);
  return key_less(ra ? name_sort_key(ra->name) : std::string(),
                  rb ? name_sort_key(rb->name) : std::string());
}

bool cmp_by_name(const App& app, uint64_t a, uint64_t b) {
  return cmp_by_name_in(app.db.roms, a, b);
}

// An id without a score counts as 0, so it ties with a hit that scored 0 and the name decides.
// Without a search the scores are not looked at.
bool cmp_by_score(bool searching, const ScoreMap& scores, const App& app, uint64_t a, uint64_t b) {
  if (searching) {
    auto ia = scores.find(a);
    auto ib = scores.find(b);
    int32_t sa = ia == scores.end() ? 0 : ia->second;
    int32_t sb = ib == scores.end() ? 0 : ib->second;
    if (sa != sb) return sa > sb;
  }
  return cmp_by_name(app, a, b);
}

bool cmp_by_region(const App& app, uint64_t a, uint64_t b) {
  const Rom* ra = rom_by_id(app.db.roms, a);
  const Rom* rb = rom_by_id(app.db.roms, b);
  // The two name keys must be named variables that live to the end, since the SortItems below hold
  // only views of them.
  std::string ka = ra ? name_sort_key(ra->name) : std::string();
  std::string kb = rb ? name_sort_key(rb->name) : std::string();
  SortItem ia{a, 0, ka, ra ? std::string_view(ra->region) : std::string_view(), {}, {}, {}};
  SortItem ib{b, 0, kb, rb ? std::string_view(rb->region) : std::string_view(), {}, {}, {}};
  return region_less(ia, ib);
}

// An unknown key counts as an empty title and so sorts before any group that has one.
bool cmp_group_titles(const GroupMap& groups, std::string_view a, std::string_view b) {
  const GroupMap::Group* ga = groups.find(a);
  const GroupMap::Group* gb = groups.find(b);
  return key_less(ga ? name_sort_key(ga->title) : std::string(),
                  gb ? name_sort_key(gb->title) : std::string());
}

GroupMap build_groups(const App& app, std::span<const RomHit> hits) {
  GroupMap map;
  if (app.list_sort == ListSort::AToZ) return map;
  for (const RomHit& h : hits) {
    const Rom* rom = rom_by_id(app.db.roms, h.id);
    if (!rom) continue;
    std::string key, title;
    group_of(app.list_sort, *rom, key, title);
    // `key` is copied into the index here and must still be intact for the move into the new group
    // on the next line.
    auto [it, fresh] = map.index.try_emplace(key, map.groups.size());
    if (fresh) map.groups.push_back(GroupMap::Group{std::move(key), std::move(title), {}});
    map.groups[it->second].ids.push_back(h.id);
  }
  return map;
}

std::vector<ListEntry> build_list_entries(const App& app, std::span<const RomHit> hits) {
  bool grouped = app.list_sort != ListSort::AToZ;
  // `k` owns the texts that the items view, so it has to live until the rows are finished.
  OwnedKeys k = owned_keys(app, hits, grouped);
  if (!grouped) return rows_a_to_z(k.items, search_active(app));
  return rows_grouped(k.items,
                      [&](const std::string& key) { return app.toggled_groups.contains(key); });
}

std::vector<uint64_t> view_order(const App& app, std::span<const RomHit> hits) {
  OwnedKeys k = owned_keys(app, hits, false);
  return ids_by_name(k.items);
}

size_t system_rom_count(const App& app) {
  size_t n = 0;
  for (const Rom& r : app.db.roms)
    if (r.system == app.system) ++n;
  return n;
}

// Counts only what the rows show: a collapsed group of 12 adds nothing to rom_rows, yet its ROMs
// remain in system_roms.
ListCounts list_counts(const App& app, std::span<const ListEntry> rows) {
  ListCounts c;
  for (const ListEntry& e : rows)
    if (!e.header) ++c.rom_rows;
  c.system_roms = system_rom_count(app);
  c.library_empty = app.db.roms.empty();
  return c;
}

// ---- ListCache ----

namespace {

// Fingerprints that tell whether a ROM's texts or tags changed since the last frame; comparing
// them costs far less than comparing copies of the texts.
uint64_t mix(uint64_t h, std::string_view s) {
  h ^= std::hash<std::string_view>{}(s) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull + s.size();
}

// A field that best_score or derive_keys newly reads has to be added here, or edits to it leave
// old scores and keys in use.
uint64_t text_print(const Rom& r) {
  uint64_t h = 0;
  for (const std::string* s : {&r.name, &r.internal_title, &r.region, &r.crc32, &r.group})
    h = mix(h, *s);
  return h;
}

// Reordering the tags also counts as a change, which costs one needless rebuild and nothing more.
uint64_t tag_print(const Rom& r) {
  uint64_t h = r.tags.size();
  for (const std::string& t : r.tags) h = mix(h, t);
  return h;
}

}  // namespace

// Records the new inputs as it compares them, so a change is reported just once. A caller that
// gets true must run rebuild_hits right away, or the change is lost to later calls.
bool ListCache::sync(const App& app) {
  bool changed = false;
  // The missing `fuzzy_` makes the first call build a matcher even for an empty search text, which
  // equals the initial `query_`. rebuild_hits dereferences it without a check.
  if (!fuzzy_ || query_ != app.search_query) {
    query_ = app.search_query;
    fuzzy_.emplace(query_);
    for (Entry& e : entries_) e.scored = false;
    changed = true;
  }
  if (lang_english_ != lang_english) {
    lang_english_ = lang_english;
    for (Entry& e : entries_) e.keyed = false;  // the region titles are translated
    changed = true;
  }
  // Scores survive a change of filter because they depend only on the search and the ROM's texts.
  // `have_filter_` makes the first call count as a change even when the settings equal the
  // defaults.
  if (!have_filter_ || system_ != app.system || favorites_only_ != app.favorites_only ||
      tag_filters_ != app.tag_filters) {
    have_filter_ = true;
    system_ = app.system;
    favorites_only_ = app.favorites_only;
    tag_filters_ = app.tag_filters;
    changed = true;
  }

  const std::vector<Rom>& roms = app.db.roms;
  // The frame's usual way out, before any fingerprint is computed. An edit that keeps the
  // library's length goes unnoticed here unless invalidate was called.
  if (!library_dirty_ && entries_.size() == roms.size()) return changed;
  library_dirty_ = false;
  bool aligned = entries_.size() == roms.size();
  for (size_t i = 0; aligned && i < roms.size(); ++i) aligned = entries_[i].id == roms[i].id;
  // Lets the version rise at most once per call: if realign has raised it from 4 to 5, the
  // differences found in the loop below leave it at 5.
  const uint64_t seen_version = library_version_;
  if (!aligned) {
    realign(app);
    changed = true;
    ++library_version_;
  }
  for (size_t i = 0; i < roms.size(); ++i) {
    const Rom& r = roms[i];
    Entry& e = entries_[i];
    uint64_t texts = text_print(r);
    // A text change voids both score and keys, while the tag, system and favourite check further
    // down keeps them.
    if (e.texts != texts) {
      e.texts = texts;
      e.scored = false;
      e.keyed = false;
      changed = true;
      if (library_version_ == seen_version) ++library_version_;
    }
    uint64_t tags = tag_print(r);
    if (e.tags != tags || e.system != r.system || e.favorite != r.favorite) {
      e.tags = tags;
      e.system = r.system;
      e.favorite = r.favorite;
      changed = true;
      if (library_version_ == seen_version) ++library_version_;
    }
  }
  return changed;
}

// ROMs were added, removed or moved: the entries follow their ROMs by id, so what was derived
// for a ROM survives the move; new ROMs get fresh entries.
void ListCache::realign(const App& app) {
  // For a repeated id, emplace keeps the first position.
  std::unordered_map<uint64_t, size_t> old;
  old.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) old.emplace(entries_[i].id, i);
  std::vector<Entry> fresh(app.db.roms.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    uint64_t id = app.db.roms[i].id;
    auto it = old.find(id);
    if (it != old.end()) {
      // The entry brings its old fingerprints along, so the loop in sync still notices a ROM that
      // was moved and edited at once.
      fresh[i] = std::move(entries_[it->second]);
      old.erase(it);  // a second ROM with the same id starts afresh
    } else {
      fresh[i].id = id;
      fresh[i].texts = ~text_print(app.db.roms[i]);  // differs, so it is derived anew
    }
  }
  entries_ = std::move(fresh);
}

// Runs only for hits, so ROMs that never pass the filters cost no key building. The keys stay
// until sync clears `keyed`.
void ListCache::derive_keys(Entry& e, const Rom& rom) {
  if (e.keyed) return;
  e.name_key = name_sort_key(rom.name);
  e.region_key = to_lower_full(rom.region);
  e.region_title = localize_info_text(rom.region);
  e.region_title_key = name_sort_key(e.region_title);
  e.game_title = group_key(rom);
  e.game_key = ascii_lower(e.game_title);
  e.game_title_key = name_sort_key(e.game_title);
  e.keyed = true;
}

// Entry i must describe ROM i, which sync has just established. The loop reads system and
// favourite from the entry but tags and texts from the ROM.
void ListCache::rebuild_hits(const App& app) {
  hits_.clear();
  by_id_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    const Rom& rom = app.db.roms[i];
    if (e.system != system_) continue;
    if (favorites_only_ && !e.favorite) continue;
    if (!has_all_tags(rom.tags, tag_filters_)) continue;
    if (!e.scored) {
      // A failed match is stored too, as an empty score with `scored` set, so it is not tried
      // again until the search or the texts change.
      e.score = best_score(*fuzzy_, rom.name, rom.internal_title, rom.region, rom.crc32);
      e.scored = true;
    }
    if (!e.score) continue;
    hits_.push_back(RomHit{e.id, *e.score});
    by_id_.emplace(e.id, i);
  }
  // Raised on each rebuild, whichever method caused it, so list and view each find out later that
  // their own result is old.
  ++hits_version_;
}

const ListCache::ListModel& ListCache::list(const App& app) {
  if (sync(app)) rebuild_hits(app);

  // Equal size plus every remembered key still being present means the same set. Going from {a, b}
  // to {a, c} keeps the size at 2, but b is missing, so the rows are rebuilt.
  bool toggled_same = list_toggled_.size() == app.toggled_groups.size();
  for (size_t i = 0; toggled_same && i < list_toggled_.size(); ++i)
    toggled_same = app.toggled_groups.contains(list_toggled_[i]);
  if (list_hits_version_ == hits_version_ && list_sort_ == app.list_sort && toggled_same)
    return list_;

  list_hits_version_ = hits_version_;
  list_sort_ = app.list_sort;
  list_toggled_.assign(app.toggled_groups.begin(), app.toggled_groups.end());

  std::vector<SortItem> items;
  items.reserve(hits_.size());
  bool grouped = list_sort_ != ListSort::AToZ;
  for (const RomHit& h : hits_) {
    size_t i = by_id_[h.id];
    Entry& e = entries_[i];
    const Rom& rom = app.db.roms[i];
    derive_keys(e, rom);
    // Taken after derive_keys, since the item views the entry's strings; `entries_` must not
    // change until the rows are built.
    SortItem it{h.id, h.score, e.name_key, rom.region, {}, {}, {}};
    if (list_sort_ == ListSort::Region) {
      it.group_key = e.region_key;
      it.group_title = e.region_title;
      it.group_title_key = e.region_title_key;
    } else if (list_sort_ == ListSort::Game) {
      it.group_key = e.game_key;
      it.group_title = e.game_title;
      it.group_title_key = e.game_title_key;
    }
    items.push_back(it);
  }
  list_.hits = hits_;
  list_.rows =
      grouped ? rows_grouped(
                    items, [&](const std::string& key) { return app.toggled_groups.contains(key); })
              : rows_a_to_z(items, search_active(app));
  list_.counts = ListCounts{};
  for (const ListEntry& r : list_.rows)
    if (!r.header) ++list_.counts.rom_rows;
  for (const Entry& e : entries_)
    if (e.system == system_) ++list_.counts.system_roms;
  list_.counts.library_empty = entries_.empty();
  return list_;
}

// Does not look at the list order or the collapsed groups, so changing those leaves this result
// alone. The reference returned shows new contents after the next rebuild.
const ListCache::ViewModel& ListCache::view(const App& app) {
  if (sync(app)) rebuild_hits(app);
  if (view_hits_version_ == hits_version_) return view_;
  view_hits_version_ = hits_version_;

  std::vector<SortItem> items;
  items.reserve(hits_.size());
  for (const RomHit& h : hits_) {
    size_t i = by_id_[h.id];
    Entry& e = entries_[i];
    derive_keys(e, app.db.roms[i]);
    items.push_back(SortItem{h.id, h.score, e.name_key, app.db.roms[i].region, {}, {}, {}});
  }
  view_.hits = hits_;
  view_.ids = ids_by_name(items);
  view_.system_roms = 0;
  for (const Entry& e : entries_)
    if (e.system == system_) ++view_.system_roms;
  return view_;
}

// Does not sync. The bounds check and the id comparison catch a library that shrank or moved since
// the last rebuild, where the stored position may now hold another ROM.
const Rom* ListCache::hit_rom(const App& app, uint64_t id) const {
  auto it = by_id_.find(id);
  if (it == by_id_.end() || it->second >= app.db.roms.size()) return nullptr;
  const Rom& rom = app.db.roms[it->second];
  return rom.id == id ? &rom : nullptr;
}

const ListCache::SystemTags& ListCache::system_tags(const App& app) {
  // The rebuild is needed even though the tags do not use the hits: sync has used up the change,
  // and list and view would otherwise keep old results.
  if (sync(app)) rebuild_hits(app);
  // Typing in the search field leaves `library_version_` alone, so the tags are collected again
  // only after a library change or a switch of system.
  if (tags_version_ == library_version_ && tags_system_ == app.system) return tags_;
  tags_version_ = library_version_;
  tags_system_ = app.system;
  tags_.tags = tags_of_system(app.db.roms, app.system);
  tags_.any_favourite = false;
  for (const Entry& e : entries_)
    if (e.system == app.system && e.favorite) {
      tags_.any_favourite = true;
      break;
    }
  return tags_;
}

}  // namespace orvel
