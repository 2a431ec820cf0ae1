// DAT files (Logiqx XML and clrmamepro text) read into a CRC-32 -> game name index, the
// "dats" folder of the data folder, and the comparison of typed CRC-32 texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvel {

// Map from CRC-32 to game name. The key is held as the 32-bit value; as text it is the CRC
// written as eight upper-case hexadecimal digits. Inserting never overwrites: the first name
// stored for a key stays. Lookups are constant time and allocate nothing; the slots are
// chosen with a key drawn once per process, so no DAT can make them collide on purpose.
class DatIndex {
 public:
  DatIndex();
  // Stores `name` for `crc` unless the key is present; true when it was stored.
  bool insert(uint32_t crc, std::string_view name);
  bool contains(uint32_t crc) const { return slot_of(crc) != nullptr; }
  // The name for `crc`. The view stays valid until the index is next changed.
  std::optional<std::string_view> find(uint32_t crc) const;
  // The name for a key text: exactly eight hexadecimal digits, letters in either case (the
  // text is looked up as if its ASCII letters were upper-cased). Anything else finds nothing.
  std::optional<std::string_view> find(std::string_view key) const;
  // The number of slots a lookup of `crc` examines (0 for an empty index): how well the
  // keys are spread, for tests and measurements.
  size_t probe_length(uint32_t crc) const;
  // Inserts every entry of `other`, in its insertion order, unless the key is present.
  void merge(const DatIndex& other);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

  // Calls f(crc, name) for every entry in insertion order.
  template <class F>
  void for_each(F&& f) const {
    for (const Entry& e : entries_) f(e.crc, name_of(e));
  }

 private:
  struct Entry {
    uint32_t crc;
    uint32_t name_len;
    size_t name_off;
  };
  std::string_view name_of(const Entry& e) const {
    return {names_.data() + e.name_off, e.name_len};
  }
  const Entry* slot_of(uint32_t crc) const;
  void grow();

  std::vector<Entry> entries_;   // insertion order
  std::vector<uint32_t> slots_;  // open addressing: entry index + 1, 0 = free; power of two
  std::string names_;            // the names back to back; repeats of the last name share it
  size_t last_off_ = 0;
  uint32_t last_len_ = 0;
  uint64_t seed_;
};

// One read DAT file: its own name (header name, else the caller's fallback) and its index.
struct ParsedDat {
  std::string name;
  DatIndex index;
};

// Reads a DAT text (valid UTF-8 expected; the caller decodes bytes lossily). XML when the
// text, after leading white space, begins with '<' or contains "<datafile"; clrmamepro text
// otherwise. Fails with a ready-to-show text when no CRC-32 was found.
Result<ParsedDat> parse_dat(std::string_view text, std::string_view fallback_name);

// A CRC text of a DAT as index key (eight upper-case hex digits): white space trimmed, leading
// "0x" then "0X" prefixes removed, then 1 to 8 hexadecimal digits padded on the left.
std::optional<std::string> normalize_crc_text(std::string_view text);
// The same as a value.
std::optional<uint32_t> dat_crc_value(std::string_view text);

// Replaces &amp; &lt; &gt; &quot; &apos; in one left-to-right pass; other references stay.
std::string decode_xml_entities(std::string_view text);
// The raw value of attribute `name` in the text of one tag (case-sensitive; the name must not
// follow an ASCII letter, digit or '_'; value in double or single quotes).
std::optional<std::string_view> xml_attribute(std::string_view tag, std::string_view name);
// The text between the first `start` and the first `end` after it.
std::optional<std::string_view> text_between_markers(std::string_view text, std::string_view start,
                                                     std::string_view end);
// The token after the first occurrence of `key` in a clrmamepro line that does not follow an
// ASCII letter, digit or '_'.
std::optional<std::string_view> dat_line_value(std::string_view line, std::string_view key);
// The first token of `text`: a double-quoted text without its quotes (to the end when the
// closing quote is missing), else the run up to the first white space.
std::string_view dat_token(std::string_view text);

// One loaded DAT file of the "dats" folder.
struct DatCollection {
  std::string file;    // name inside the "dats" folder (lossy UTF-8)
  std::string name;    // the DAT's own name
  uint64_t count = 0;  // entries of the file's own index, before merging
};

// Everything read from the "dats" folder: the collections, sorted, and the merged index in
// which the file listed first wins a repeated CRC.
struct DatFolder {
  std::vector<DatCollection> collections;
  DatIndex index;
};

// Reads every regular "*.dat" / "*.xml" file (extension in any case) of the folder in listing
// order. Never fails: unreadable entries and files without checksums are passed over, and a
// missing folder gives nothing.
DatFolder load_dat_folder(const std::filesystem::path& dats_dir);

// Copies a DAT file into the folder after checking that it parses; returns the DAT's name.
// The copy goes to a free name (the file name reduced to safe characters, else
// "{stem}-{n}.dat") through a temporary file, so a failed write leaves no partial DAT.
Result<std::string> import_dat_file(const std::filesystem::path& dats_dir,
                                    const std::filesystem::path& source);

// Deletes the file `file` (one plain file name) of the folder.
Result<void> remove_dat_file(const std::filesystem::path& dats_dir, std::string_view file);

// The game name for a ROM by its CRC-32 text, else by its raw CRC-32 text (when not empty);
// letters in either case. Read from the index, not copied.
std::optional<std::string_view> dat_game_name(const DatIndex& index, std::string_view crc32,
                                              std::string_view raw_crc32);

// A CRC-32 typed by the user ("crc32: 1a2b3c4d", "0x1A2B3C4D", "CRC = 1A2B 3C4D") as eight
// upper-case hexadecimal digits, or none.
std::optional<std::string> parse_crc_text(std::string_view text);

// None when either text is no CRC-32; else whether both name the same one.
std::optional<bool> crc_text_matches(std::string_view a, std::string_view b);

// Stable sort by the name's full Unicode lower-case form, compared byte-wise.
void sort_dat_collections(std::vector<DatCollection>& collections);

}  // namespace orvel
