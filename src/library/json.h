// A strict JSON scanner for the program's own files (db.json, the cover-name cache) and the
// pieces of their writers. It reads straight into the caller's records, so it can report
// duplicate keys and the exact position of every error, which a document tree cannot.
//
// Error texts are "{message} at line {} column {}". The line counts from 1; the column counts
// the bytes of that line up to where reading stopped: a syntax error names the offending byte
// (the first byte of a line is column 1), an error at the end of the text names the position
// just after its last byte.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

// A number as read: an unsigned or negative integer that fits 64 bits, or a float.
struct JsonNumber {
  enum class Kind : uint8_t { U64, I64, F64 };
  Kind kind = Kind::U64;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;

  // "integer `5`", "integer `-5`" or "floating point `2.0`", as error texts show it.
  std::string describe() const;
};

// Reading an object, for example:
//   if (r.peek() != '{') return r.invalid_type("a map");
//   if (!r.begin()) return false;
//   bool first = true, more;
//   std::string_view key;
//   for (;;) {
//     if (!r.next_key(first, more, key)) return false;
//     if (!more) break;
//     if (!r.colon()) return false;
//     if (key == "names") { ...read_string... } else if (!r.skip_value()) return false;
//   }
//   if (!r.end_object() || !r.end_document()) return false;   // r.error_text() tells why
class JsonReader {
 public:
  // Nesting of this many arrays and objects is refused.
  static constexpr int DEPTH_LIMIT = 128;

  explicit JsonReader(std::string_view text) : text_(text) {}
  explicit JsonReader(std::span<const uint8_t> bytes)
      : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  // ---- error state: the first error wins; every call returns false once one is set
  bool failed() const { return failed_; }
  const std::string& error_message() const { return message_; }
  // "{message} at line {} column {}".
  std::string error_text() const;
  // Sets an error at the bytes read so far; returns false.
  bool fail(std::string message);
  // Sets an error naming the next byte (or the end of the text); returns false.
  bool fail_next(std::string message);

  // ---- low level
  // Skips white space (blank, tab, LF, CR); the next byte, or -1 at the end. Not consumed.
  int peek() {
    if (pos_ + 1 < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c > ' ') return c;
      unsigned char d = static_cast<unsigned char>(text_[pos_ + 1]);
      if (c == ' ' && d > ' ') {  // the blank after a colon
        ++pos_;
        return d;
      }
    }
    return skip_white_space();
  }
  void bump() { ++pos_; }
  size_t offset() const { return pos_; }
  size_t size() const { return text_.size(); }

  // ---- values; each skips leading white space and fails with
  // "invalid type: {found}, expected {what}" on a value of another JSON type
  bool read_string(std::string& out);
  // As read_string; the view lives until the next call that reads a string.
  bool read_string_view(std::string_view& out);
  bool read_u64(uint64_t& out);
  bool read_u8(uint8_t& out);
  bool read_f32(float& out);
  bool read_bool(bool& out);
  // True when the next value is null (consumed); false with no error when another value
  // follows; false with an error when a misspelt null stands there.
  bool read_null_if_present(bool& was_null);
  // A string naming one of `names` (or an object with that name as its only key and null as
  // its value); the index of the name. Another name fails with "unknown variant `{}`,
  // expected one of `A`, `B`, ...".
  bool read_variant(std::span<const std::string_view> names, size_t& index);
  // Any well-formed value, thrown away.
  bool skip_value();
  // Reads the value at the current position only to describe it, then fails with
  // "invalid type: {found}, expected {what}".
  bool invalid_type(std::string_view what);

  // ---- containers. The caller peeks '[' or '{' and calls begin(), which refuses nesting
  // beyond the limit. `first` starts true for each container.
  bool begin();
  void leave() { --depth_; }
  // Moves to the next element: `more` false at the closing ']' (not consumed).
  bool next_element(bool& first, bool& more);
  // Reads the next key: `more` false at the closing '}' (not consumed).
  bool next_key(bool& first, bool& more, std::string_view& key);
  bool colon() {
    if (!failed_ && pos_ < text_.size() && text_[pos_] == ':') {
      ++pos_;
      return true;
    }
    return colon_slow();
  }
  // The closing ']' after the last element the caller wanted; more values fail with
  // "trailing characters".
  bool end_array();
  bool end_object();
  // Only white space may follow the root value.
  bool end_document();

 private:
  int skip_white_space();
  bool colon_slow();
  bool parse_string(std::string_view& out);
  bool parse_string_slow(std::string_view& out);
  // `skipping`: the value is thrown away, so only its form is checked.
  bool parse_number(JsonNumber& out, bool skipping = false);
  bool parse_ident(std::string_view rest);
  bool fail_at(size_t offset, std::string message);

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  size_t error_offset_ = 0;
  std::string message_;
  std::string scratch_;
};

// Appends JSON text to a string through a raw cursor: the writers of large files call it
// once per token, so it does no per-call bookkeeping beyond one capacity check. The string
// holds the text once the writer is destroyed (or finish() is called).
class JsonOut {
 public:
  explicit JsonOut(std::string& out);
  // Streams the text instead: whenever about `chunk` bytes are buffered in `buffer` they are
  // handed to `sink` in a string holding exactly them; the sink may swap that string for
  // another (whose content is then dropped) and returns false on failure (later text is then
  // dropped as well).
  using Sink = bool (*)(void* context, std::string& chunk);
  JsonOut(std::string& buffer, size_t chunk, Sink sink, void* context);
  ~JsonOut() { finish(); }
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  // Ends the text (hands the rest to the sink); false when the sink failed.
  bool finish();
  // For a streaming writer: the bytes not yet handed to the sink, whether every hand-over
  // succeeded, and ending without handing over the rest (the caller wrote it itself).
  std::string_view buffered() const { return {out_.data(), static_cast<size_t>(p_ - out_.data())}; }
  bool sink_ok() const { return sink_ok_; }
  void abandon() {
    finished_ = true;
    out_.resize(0);
  }

  void raw(std::string_view s) {
    ensure(s.size());
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void ch(char c) {
    ensure(1);
    *p_++ = c;
  }
  // A member of a pretty-printed object: ",", unless it is the first, a line end, `indent`
  // blanks, the key (written as it is: keys are plain names) and ": ".
  void key(std::string_view k, int indent, bool first) {
    ensure(k.size() + static_cast<size_t>(indent) + 6);
    if (!first) *p_++ = ',';
    *p_++ = '\n';
    std::memset(p_, ' ', static_cast<size_t>(indent));
    p_ += indent;
    *p_++ = '"';
    std::memcpy(p_, k.data(), k.size());
    p_ += k.size();
    *p_++ = '"';
    *p_++ = ':';
    *p_++ = ' ';
  }
  // A line end and `n` blanks.
  void newline(int n) {
    ensure(static_cast<size_t>(n) + 1);
    *p_++ = '\n';
    std::memset(p_, ' ', static_cast<size_t>(n));
    p_ += n;
  }
  void u64(uint64_t v) {
    ensure(20);
    p_ = std::to_chars(p_, p_ + 20, v).ptr;
  }
  void boolean(bool v) { raw(v ? std::string_view("true") : std::string_view("false")); }
  // `s` as a JSON string: '"' and '\\' escaped with a backslash, \b \t \n \f \r, other bytes
  // below 0x20 as \u00xx (lower-case hex); everything else, '/' and non-ASCII included, as
  // it is.
  void string(std::string_view s);
  // The float form db.json writes, see json_f32_text.
  void f32(float v);

 private:
  void ensure(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) grow(n);
  }
  void grow(size_t n);

  bool flush();

  std::string& out_;
  char* p_ = nullptr;
  char* end_ = nullptr;
  bool finished_ = false;
  Sink sink_ = nullptr;
  size_t chunk_ = 0;
  void* context_ = nullptr;
  bool sink_ok_ = true;
};

// Appends `s` as a JSON string (see JsonOut::string).
void append_json_string(std::string& out, std::string_view s);

// The float form db.json writes for a 32-bit value: "0.0", "1.5", "0.25", "1e+20", "1.5e-7"
// (shortest digits that read back to the same float).
std::string json_f32_text(float v);

// A double as reading errors show it, in the layout of the f32 form with its own ranges:
// "2.0", "0.00001", "1000000000000000.0", "1e+16", "1.5e-7".
std::string json_f64_text(double v);

}  // namespace orvel
