/*
 * Turns stored German header texts into the form to display by plain substring replacement on a
 * copy. The language flag is read on each call, so the same stored text follows a later change of
 * language. Words without a table entry pass through unchanged, so a text can come out partly
 * translated.
 */
#include "core/lang.h"

#include <utility>

#include "core/text.h"

namespace orvel {
namespace {

// Applied in order; a later step sees what the earlier ones produced.
constexpr std::pair<std::string_view, std::string_view> ENGLISH[] = {
    {"Kein iNES-Header", "No iNES header"},
    {"Kein Mega-Drive-Header", "No Mega Drive header"},
    {"Kein SMS-/GG-Header", "No SMS/GG header"},
    {"Kein DS-Header", "No DS header"},
    {"Zu klein für", "Too small for"},
    {"Sonstiger Mapper", "Other mapper"},
    {"nur GBC", "GBC only"},
    {"Prüfsumme", "checksum"},
    {"Unbekannt", "Unknown"},
    {"unbekannt", "unknown"},
    {"Skandinavien", "Scandinavia"},
    {"Schweden", "Sweden"},
    {"Finnland", "Finland"},
    {"Daenemark", "Denmark"},
    {"Dänemark", "Denmark"},
    {"Frankreich", "France"},
    {"Niederlande", "Netherlands"},
    {"Spanien", "Spain"},
    {"Deutschland", "Germany"},
    {"Italien", "Italy"},
    {"Hongkong", "Hong Kong"},
    {"Indonesien", "Indonesia"},
    {"Kanada", "Canada"},
    {"Brasilien", "Brazil"},
    {"Australien", "Australia"},
    {"Europa", "Europe"},
    {"Asien", "Asia"},
    {"Einheit", "Unit"},
};

// `from` must not be empty, or `pos` would never advance. The search resumes behind each hit, so
// inserted text is not searched again in the same pass.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  // A hit moves `pos` to at least from.size(), so 0 means nothing was found and `s` stays as it
  // is.
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::string localize_info_text(std::string_view text) {
  std::string s(text);
  if (!lang_english) {
    replace_all(s, "Daenemark", "Dänemark");
    return s;
  }
  for (const auto& [de, en] : ENGLISH) replace_all(s, de, en);
  return s;
}

}  // namespace orvel
