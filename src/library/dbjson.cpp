/*
 * Turns the library database into indented JSON and back. Writing goes through the records by hand
 * in a fixed key order; reading is driven by tables, in which read_record finds the row for a key
 * and that row's function reads the value into the member, nesting through read_list. Readers
 * return false at the first error, which stays in the JsonReader until database_from_json fetches
 * its text. Key names stand both in the write functions and in the tables and must agree, since a
 * key without a row is skipped on reading.
 */
#include "library/dbjson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "library/json.h"

namespace orvel {

namespace {

// ---------------------------------------------------------------- writing

class Writer {
 public:
  // Keeps a reference, so the JsonOut must outlive the Writer.
  explicit Writer(JsonOut& out) : o_(out) {}

  // The first member of an object, or a following one, at indentation `ind`.
  void key(int ind, std::string_view k, bool first = false) { o_.key(k, ind, first); }
  // `ind` is the indentation of the line that opened the object or array, not that of its members.
  void close(int ind, char c) {
    o_.newline(ind);
    o_.ch(c);
  }
  void u64(uint64_t v) { o_.u64(v); }
  void f32(float v) { o_.f32(v); }
  void boolean(bool v) { o_.boolean(v); }
  void str(std::string_view s) { o_.string(s); }
  void raw(std::string_view s) { o_.raw(s); }

  // An array whose elements start at indentation `ind` + 2; "[]" when empty.
  template <class T, class F>
  void list(int ind, const std::vector<T>& items, F&& element) {
    if (items.empty()) {
      o_.raw("[]");
      return;
    }
    o_.ch('[');
    bool first = true;
    for (const T& item : items) {
      // The comma goes before every element but the first, so none is left trailing after the
      // last, which JSON forbids.
      if (!first) o_.ch(',');
      first = false;
      o_.newline(ind + 2);
      // The element is told its own indentation. The ROM list is written at 2, so each ROM's
      // braces stand at 4 and its keys at 6.
      element(item, ind + 2);
    }
    close(ind, ']');
  }

 private:
  JsonOut& o_;
};

void write_hack(Writer& w, const Hack& h, int ind) {
  // `ind` belongs to the braces and `m` to the members. Only the first key passes true, as no
  // comma may precede it.
  int m = ind + 2;
  w.raw("{");
  w.key(m, "id", true);
  w.u64(h.id);
  w.key(m, "name");
  w.str(h.name);
  w.key(m, "file");
  w.str(h.file);
  w.key(m, "format");
  w.str(h.format);
  w.key(m, "version");
  w.str(h.version);
  w.key(m, "notes");
  w.str(h.notes);
  w.key(m, "enabled");
  w.boolean(h.enabled);
  w.key(m, "level");
  w.u64(h.level);
  w.key(m, "hidden");
  w.boolean(h.hidden);
  w.close(ind, '}');
}

void write_hacks(Writer& w, const std::vector<Hack>& hacks, int ind) {
  w.list(ind, hacks, [&](const Hack& h, int i) { write_hack(w, h, i); });
}

// Every field is written, even when it holds its default, so the text does not depend on what the
// defaults are when it is read again.
void write_rom(Writer& w, const Rom& r, int ind) {
  int m = ind + 2;
  w.raw("{");
  w.key(m, "id", true);
  w.u64(r.id);
  w.key(m, "system");
  w.str(system_name(r.system));
  w.key(m, "name");
  w.str(r.name);
  w.key(m, "file");
  w.str(r.file);
  w.key(m, "link");
  // A missing link becomes null and not an empty string, so that read_link can tell the two apart.
  if (r.link)
    w.str(*r.link);
  else
    w.raw("null");
  w.key(m, "size");
  w.u64(r.size);
  w.key(m, "crc32");
  w.str(r.crc32);
  w.key(m, "raw_crc32");
  w.str(r.raw_crc32);
  w.key(m, "has_copier_header");
  w.boolean(r.has_copier_header);
  w.key(m, "region");
  w.str(r.region);
  w.key(m, "internal_title");
  w.str(r.internal_title);
  w.key(m, "map_mode");
  w.str(r.map_mode);
  w.key(m, "checksum_ok");
  w.boolean(r.checksum_ok);
  w.key(m, "cover");
  w.str(r.cover);
  w.key(m, "cover_zoom");
  w.f32(r.cover_zoom);
  w.key(m, "cover_off_x");
  w.f32(r.cover_off_x);
  w.key(m, "cover_off_y");
  w.f32(r.cover_off_y);
  w.key(m, "group");
  w.str(r.group);
  w.key(m, "notes");
  w.str(r.notes);
  w.key(m, "hacks");
  write_hacks(w, r.hacks, m);
  w.key(m, "hack_sets");
  // `i` is the indentation list() gives the element. For a ROM at 4 the list stands at 6, a set's
  // braces at 8, its keys at 10 and the braces of its hacks at 12.
  w.list(m, r.hack_sets, [&](const HackSet& s, int i) {
    w.raw("{");
    w.key(i + 2, "id", true);
    w.u64(s.id);
    w.key(i + 2, "name");
    w.str(s.name);
    w.key(i + 2, "hacks");
    write_hacks(w, s.hacks, i + 2);
    w.close(i, '}');
  });
  w.key(m, "active_set");
  w.u64(r.active_set);
  w.key(m, "attachments");
  w.list(m, r.attachments, [&](const Attachment& a, int i) {
    w.raw("{");
    w.key(i + 2, "id", true);
    w.u64(a.id);
    w.key(i + 2, "name");
    w.str(a.name);
    w.key(i + 2, "file");
    w.str(a.file);
    w.close(i, '}');
  });
  w.key(m, "saves");
  w.list(m, r.saves, [&](const SaveGame& s, int i) {
    w.raw("{");
    w.key(i + 2, "id", true);
    w.u64(s.id);
    w.key(i + 2, "name");
    w.str(s.name);
    w.key(i + 2, "notes");
    w.str(s.notes);
    w.key(i + 2, "file");
    w.str(s.file);
    w.key(i + 2, "kind");
    // The kind is stored by name; the text must be one of SAVE_KIND_NAMES or the file cannot be
    // read back.
    w.str(save_kind_name(s.kind));
    w.close(i, '}');
  });
  w.key(m, "favorite");
  w.boolean(r.favorite);
  w.key(m, "tags");
  w.list(m, r.tags, [&](const std::string& t, int) { w.str(t); });
  w.close(ind, '}');
}

void write_emulator(Writer& w, const Emulator& e, int ind) {
  int m = ind + 2;
  w.raw("{");
  w.key(m, "id", true);
  w.u64(e.id);
  w.key(m, "system");
  w.str(system_name(e.system));
  w.key(m, "name");
  w.str(e.name);
  w.key(m, "version");
  w.str(e.version);
  w.key(m, "path");
  w.str(e.path);
  w.key(m, "args");
  w.str(e.args);
  w.key(m, "notes");
  w.str(e.notes);
  w.key(m, "icon");
  w.str(e.icon);
  w.key(m, "icon_zoom");
  w.f32(e.icon_zoom);
  w.key(m, "icon_off_x");
  w.f32(e.icon_off_x);
  w.key(m, "icon_off_y");
  w.f32(e.icon_off_y);
  w.close(ind, '}');
}

// ---------------------------------------------------------------- reading

// Key comparison without a library call: keys are short.
inline bool same_key(std::string_view a, std::string_view b) {
  // Length and first letter rule out most keys before the full comparison: "cover" and "group" are
  // equally long but differ at once. The test for empty keeps a[0] from reaching into an empty
  // view.
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

// One row of a record's table: the key, whether it must be present, and how its value gets into
// the record. `read` is a plain function pointer, so the lambdas in the tables may not capture
// anything.
template <class T>
struct FieldDef {
  std::string_view name;
  // A missing optional field is no error; the member keeps the default it had on entry.
  bool required;
  bool (*read)(JsonReader&, T&);
};

// A span lets tables of different lengths share one read_record. A table may have at most 32 rows,
// because the fields already seen are kept as bits of a uint32_t.
template <class T>
using Fields = std::span<const FieldDef<T>>;

// A name's position is cast straight to System, so the order must be that of the enum: "N64" at
// index 1 becomes the value 1. The names must also match what system_name writes.
constexpr std::array<std::string_view, 10> SYSTEM_NAMES = {"Snes", "N64", "Nes", "Gb",  "Gba",
                                                           "Ps1",  "Psp", "Md",  "Sms", "Nds"};
// Positions are cast to SaveKind in the same way, so a new kind needs its name at the matching
// place.
constexpr std::array<std::string_view, 4> SAVE_KIND_NAMES = {"Sram", "State", "MemoryCard",
                                                             "Other"};

bool read_system(JsonReader& r, System& out) {
  size_t i;
  // An unknown name fails here, before the cast, so `out` never receives a value outside the list.
  if (!r.read_variant(SYSTEM_NAMES, i)) return false;
  out = static_cast<System>(i);
  return true;
}

// Lists grow from one element: most lists of a record hold one to three, and room reserved
// for more is memory every start pays for once per record. `by_text` (the library's list of
// ROMs): after a few elements, room is reserved for as many as the rest of the text would
// hold at the size they had so far, so that a large library is not moved several times
// while it grows. The room reserved is never more memory than the rest of the text has bytes.
template <class T, class F>
bool read_list(JsonReader& r, std::vector<T>& out, F&& element, bool by_text = false) {
  if (r.failed()) return false;
  if (r.peek() != '[') return r.invalid_type("a sequence");
  if (!r.begin()) return false;
  // The elements of the text replace whatever the list held before; they are not added to it.
  out.clear();
  constexpr size_t SAMPLE = 32;
  const size_t start = r.offset();
  bool first = true, more;
  for (;;) {
    if (!r.next_element(first, more)) return false;
    if (!more) break;
    // True just once, before the 33rd element is added. If the first 32 took about 32,000 bytes,
    // one counts as 1,000; with 500,000 bytes left and 400 bytes per record in memory, the smaller
    // of 500 and 1,250 is taken and room for 533 is reserved.
    if (by_text && out.size() == SAMPLE) {
      const size_t per_element = std::max<size_t>(1, (r.offset() - start) / SAMPLE);
      const size_t rest = r.size() - r.offset();
      out.reserve(SAMPLE + std::min(rest / per_element, rest / sizeof(T)) + 1);
    }
    // The element is built in place with its defaults and then filled, so keys absent from the
    // text leave them standing. On an error the half-read element stays in the list, and the
    // caller must give up the whole result.
    out.emplace_back();
    if (!element(r, out.back())) return false;
  }
  return r.end_array();
}

// One record, as an object (keys in any order, unknown keys skipped) or as an array of its
// field values in declared order. `out` holds the defaults on entry.
template <class T>
bool read_record(JsonReader& r, T& out, Fields<T> fields, std::string_view name) {
  if (r.failed()) return false;
  int c = r.peek();
  if (c == '{') {
    if (!r.begin()) return false;
    // One bit per table row, set when its key turns up. It serves both the check for duplicates
    // and the one for missing fields.
    uint32_t seen = 0;
    size_t hint = 0;  // keys usually come in declared order
    bool first = true, more;
    std::string_view key;
    for (;;) {
      if (!r.next_key(first, more, key)) return false;
      if (!more) break;
      size_t idx = fields.size();
      // Tries the row after the last match first, which spares the search when keys come in table
      // order. In a Hack, "format" is row 3, so "version" is expected; if "notes" follows instead,
      // the search finds row 5 and the next guess is row 6.
      if (hint < fields.size() && same_key(fields[hint].name, key)) {
        idx = hint;
      } else {
        for (size_t k = 0; k < fields.size(); ++k)
          if (same_key(fields[k].name, key)) {
            idx = k;
            break;
          }
      }
      // No row matched. The value must still be read past, or the reader would stand in the middle
      // of it when the next key is due. This lets a file with additional keys load.
      if (idx == fields.size()) {
        if (!r.colon() || !r.skip_value()) return false;
        continue;
      }
      // Checked before the value is read, so a repeated key fails the whole text and cannot
      // overwrite the first value.
      if (seen & (uint32_t{1} << idx)) {
        if (r.peek() == '}') r.bump();
        return r.fail("duplicate field `" + std::string(fields[idx].name) + "`");
      }
      seen |= uint32_t{1} << idx;
      hint = idx + 1;
      if (!r.colon() || !fields[idx].read(r, out)) return false;
    }
    if (!r.end_object()) return false;
    // Runs only after the object has closed properly, so a syntax error is reported ahead of a
    // missing field. Of several missing fields, the first in table order is named.
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k].required && !(seen & (uint32_t{1} << k)))
        return r.fail("missing field `" + std::string(fields[k].name) + "`");
    return true;
  }
  if (c == '[') {
    if (!r.begin()) return false;
    bool first = true, more;
    for (size_t k = 0; k < fields.size(); ++k) {
      if (!r.next_element(first, more)) return false;
      // An array may stop early if only optional fields remain. An Attachment given as [5, "Map"]
      // stops at k = 2 while "file" is still required, which gives "invalid length 2, expected
      // struct Attachment with 3 elements".
      if (!more) {
        for (size_t j = k; j < fields.size(); ++j)
          if (fields[j].required) {
            // The array is closed before the length is reported, so that an error in closing it
            // comes first.
            if (!r.end_array()) return false;
            return r.fail("invalid length " + std::to_string(k) + ", expected struct " +
                          std::string(name) + " with " + std::to_string(fields.size()) +
                          " elements");
          }
        break;
      }
      if (!fields[k].read(r, out)) return false;
    }
    return r.end_array();
  }
  return r.invalid_type("struct " + std::string(name));
}

// Builds a table row from an expression that may use `r` for the reader and `x` for the record.
// Commas within `expr` must lie inside parentheses, as in the read_list calls below; otherwise the
// preprocessor would split the argument.
#define FIELD(T, key, req, expr)                               \
  FieldDef<T> {                                                \
    key, req, [](JsonReader& r, T& x) -> bool { return expr; } \
  }

// The order of the rows is also the order of the values in the array form, so a row put in the
// middle changes the meaning of such arrays. Objects are unaffected.
const FieldDef<Hack> HACK_FIELDS[] = {
    FIELD(Hack, "id", true, r.read_u64(x.id)),
    FIELD(Hack, "name", true, r.read_string(x.name)),
    FIELD(Hack, "file", true, r.read_string(x.file)),
    FIELD(Hack, "format", true, r.read_string(x.format)),
    FIELD(Hack, "version", false, r.read_string(x.version)),
    FIELD(Hack, "notes", false, r.read_string(x.notes)),
    FIELD(Hack, "enabled", false, r.read_bool(x.enabled)),
    FIELD(Hack, "level", false, r.read_u8(x.level)),
    FIELD(Hack, "hidden", false, r.read_bool(x.hidden)),
};

bool read_hack(JsonReader& r, Hack& h) { return read_record<Hack>(r, h, HACK_FIELDS, "Hack"); }

// Shared by the hacks directly under a ROM and those inside a hack set, so both accept the same
// form.
bool read_hacks(JsonReader& r, std::vector<Hack>& v) { return read_list(r, v, read_hack); }

const FieldDef<HackSet> HACK_SET_FIELDS[] = {
    FIELD(HackSet, "id", true, r.read_u64(x.id)),
    FIELD(HackSet, "name", false, r.read_string(x.name)),
    FIELD(HackSet, "hacks", false, read_hacks(r, x.hacks)),
};

const FieldDef<Attachment> ATTACHMENT_FIELDS[] = {
    FIELD(Attachment, "id", true, r.read_u64(x.id)),
    FIELD(Attachment, "name", true, r.read_string(x.name)),
    FIELD(Attachment, "file", true, r.read_string(x.file)),
};

bool read_save_kind(JsonReader& r, SaveKind& out) {
  size_t i;
  if (!r.read_variant(SAVE_KIND_NAMES, i)) return false;
  out = static_cast<SaveKind>(i);
  return true;
}

const FieldDef<SaveGame> SAVE_FIELDS[] = {
    FIELD(SaveGame, "id", true, r.read_u64(x.id)),
    FIELD(SaveGame, "name", true, r.read_string(x.name)),
    FIELD(SaveGame, "notes", false, r.read_string(x.notes)),
    FIELD(SaveGame, "file", true, r.read_string(x.file)),
    FIELD(SaveGame, "kind", false, read_save_kind(r, x.kind)),
};

bool read_link(JsonReader& r, std::optional<std::string>& link) {
  // Three cases: without the key this function is not called and the default stays, null clears
  // the link, and anything else must be a string.
  bool was_null;
  if (!r.read_null_if_present(was_null)) return false;
  if (was_null) {
    link.reset();
    return true;
  }
  // The optional must hold a string before it can be dereferenced to read into.
  link.emplace();
  return r.read_string(*link);
}

bool read_tags(JsonReader& r, std::vector<std::string>& tags) {
  return read_list(r, tags, [](JsonReader& r, std::string& t) { return r.read_string(t); });
}

// Uses 26 of the 32 rows that read_record can track. The tables for hacks, sets, attachments and
// saves stand above because the functions in these rows refer to them.
const FieldDef<Rom> ROM_FIELDS[] = {
    FIELD(Rom, "id", true, r.read_u64(x.id)),
    FIELD(Rom, "system", false, read_system(r, x.system)),
    FIELD(Rom, "name", true, r.read_string(x.name)),
    FIELD(Rom, "file", true, r.read_string(x.file)),
    FIELD(Rom, "link", false, read_link(r, x.link)),
    FIELD(Rom, "size", true, r.read_u64(x.size)),
    FIELD(Rom, "crc32", true, r.read_string(x.crc32)),
    FIELD(Rom, "raw_crc32", false, r.read_string(x.raw_crc32)),
    FIELD(Rom, "has_copier_header", true, r.read_bool(x.has_copier_header)),
    FIELD(Rom, "region", true, r.read_string(x.region)),
    FIELD(Rom, "internal_title", false, r.read_string(x.internal_title)),
    FIELD(Rom, "map_mode", false, r.read_string(x.map_mode)),
    FIELD(Rom, "checksum_ok", false, r.read_bool(x.checksum_ok)),
    FIELD(Rom, "cover", false, r.read_string(x.cover)),
    FIELD(Rom, "cover_zoom", false, r.read_f32(x.cover_zoom)),
    FIELD(Rom, "cover_off_x", false, r.read_f32(x.cover_off_x)),
    FIELD(Rom, "cover_off_y", false, r.read_f32(x.cover_off_y)),
    FIELD(Rom, "group", false, r.read_string(x.group)),
    FIELD(Rom, "notes", false, r.read_string(x.notes)),
    FIELD(Rom, "hacks", false, read_hacks(r, x.hacks)),
    FIELD(Rom, "hack_sets", false,
          read_list(r, x.hack_sets,
                    [](JsonReader& r, HackSet& s) {
                      return read_record<HackSet>(r, s, HACK_SET_FIELDS, "HackSet");
                    })),
    FIELD(Rom, "active_set", false, r.read_u64(x.active_set)),
    FIELD(Rom, "attachments", false,
          read_list(r, x.attachments,
                    [](JsonReader& r, Attachment& a) {
                      return read_record<Attachment>(r, a, ATTACHMENT_FIELDS, "Attachment");
                    })),
    FIELD(Rom, "saves", false,
          read_list(r, x.saves,
                    [](JsonReader& r, SaveGame& s) {
                      return read_record<SaveGame>(r, s, SAVE_FIELDS, "SaveGame");
                    })),
    FIELD(Rom, "favorite", false, r.read_bool(x.favorite)),
    FIELD(Rom, "tags", false, read_tags(r, x.tags)),
};

// Here "system" is required, whereas a ROM without it is accepted and keeps the default system.
const FieldDef<Emulator> EMULATOR_FIELDS[] = {
    FIELD(Emulator, "id", true, r.read_u64(x.id)),
    FIELD(Emulator, "system", true, read_system(r, x.system)),
    FIELD(Emulator, "name", true, r.read_string(x.name)),
    FIELD(Emulator, "version", false, r.read_string(x.version)),
    FIELD(Emulator, "path", true, r.read_string(x.path)),
    FIELD(Emulator, "args", false, r.read_string(x.args)),
    FIELD(Emulator, "notes", false, r.read_string(x.notes)),
    FIELD(Emulator, "icon", false, r.read_string(x.icon)),
    FIELD(Emulator, "icon_zoom", false, r.read_f32(x.icon_zoom)),
    FIELD(Emulator, "icon_off_x", false, r.read_f32(x.icon_off_x)),
    FIELD(Emulator, "icon_off_y", false, r.read_f32(x.icon_off_y)),
};

// "dark_mode" is accepted on reading, but write_database_json does not write it, so it drops out
// of the text at the next save.
const FieldDef<Settings> SETTINGS_FIELDS[] = {
    FIELD(Settings, "dark_mode", false, r.read_bool(x.dark_mode)),
    FIELD(Settings, "darstellung", false, r.read_string(x.darstellung)),
};

// No row is required, so "{}" reads as a database with default values. The ROM list alone passes
// true for `by_text`, being the one expected to grow large.
const FieldDef<Database> DATABASE_FIELDS[] = {
    FIELD(Database, "next_id", false, r.read_u64(x.next_id)),
    FIELD(Database, "roms", false,
          read_list(
              r, x.roms,
              [](JsonReader& r, Rom& rom) { return read_record<Rom>(r, rom, ROM_FIELDS, "Rom"); },
              true)),
    FIELD(Database, "emulators", false,
          read_list(r, x.emulators,
                    [](JsonReader& r, Emulator& e) {
                      return read_record<Emulator>(r, e, EMULATOR_FIELDS, "Emulator");
                    })),
    FIELD(Database, "settings", false,
          read_record<Settings>(r, x.settings, SETTINGS_FIELDS, "Settings")),
};

#undef FIELD

}  // namespace

void write_database_json(JsonOut& out, const Database& db) {
  Writer w(out);
  w.raw("{");
  w.key(2, "next_id", true);
  w.u64(db.next_id);
  w.key(2, "roms");
  w.list(2, db.roms, [&](const Rom& r, int i) { write_rom(w, r, i); });
  w.key(2, "emulators");
  w.list(2, db.emulators, [&](const Emulator& e, int i) { write_emulator(w, e, i); });
  w.key(2, "settings");
  // Settings are written in place: the braces belong to the key at indentation 2, so the members
  // stand at 4.
  w.raw("{");
  w.key(4, "darstellung", true);
  w.str(db.settings.darstellung);
  w.close(2, '}');
  w.close(0, '}');
}

// Adds to the end of `out`; text already in it is kept.
void append_database_json(std::string& out, const Database& db) {
  JsonOut o(out);
  write_database_json(o, db);
}

std::string database_to_json(const Database& db) {
  std::string out;
  out.reserve(128);
  append_database_json(out, db);
  return out;
}

Result<Database> database_from_json(std::span<const uint8_t> bytes) {
  JsonReader r(bytes);
  Database db;
  // end_document runs only if the record was read, so the first error is the one reported; it
  // refuses anything left after the closing brace. The database is local, so a failed read hands
  // out nothing half filled.
  if (!read_record<Database>(r, db, DATABASE_FIELDS, "Database") || !r.end_document())
    return fail(r.error_text());
  return db;
}

}  // namespace orvel
