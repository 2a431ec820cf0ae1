#include "covers/repositories.h"

#include <array>

#include "core/text.h"

namespace orvel {

namespace {

constexpr std::string_view SNES[] = {"Nintendo_-_Super_Nintendo_Entertainment_System"};
constexpr std::string_view N64[] = {"Nintendo_-_Nintendo_64"};
constexpr std::string_view NES[] = {"Nintendo_-_Nintendo_Entertainment_System"};
constexpr std::string_view GB[] = {"Nintendo_-_Game_Boy_Color", "Nintendo_-_Game_Boy"};
constexpr std::string_view GBA[] = {"Nintendo_-_Game_Boy_Advance"};
constexpr std::string_view PS1[] = {"Sony_-_PlayStation"};
constexpr std::string_view PSP[] = {"Sony_-_PlayStation_Portable"};
constexpr std::string_view MD[] = {"Sega_-_Mega_Drive_-_Genesis"};
constexpr std::string_view SMS[] = {"Sega_-_Master_System_-_Mark_III", "Sega_-_Game_Gear"};
constexpr std::string_view NDS[] = {"Nintendo_-_Nintendo_DS"};

}  // namespace

std::span<const std::string_view> thumbnail_repositories(System system) {
  switch (system) {
    case System::Snes:
      return SNES;
    case System::N64:
      return N64;
    case System::Nes:
      return NES;
    case System::Gb:
      return GB;
    case System::Gba:
      return GBA;
    case System::Ps1:
      return PS1;
    case System::Psp:
      return PSP;
    case System::Md:
      return MD;
    case System::Sms:
      return SMS;
    case System::Nds:
      return NDS;
  }
  return SNES;
}

std::string_view cover_kind_folder(CoverKind kind) {
  switch (kind) {
    case CoverKind::Boxart:
      return "Named_Boxarts";
    case CoverKind::TitleScreen:
      return "Named_Titles";
    case CoverKind::Screenshot:
      return "Named_Snaps";
  }
  return "Named_Boxarts";
}

std::string cover_kind_label(CoverKind kind) {
  switch (kind) {
    case CoverKind::Boxart:
      return tr("Boxart", "Boxart");
    case CoverKind::TitleScreen:
      return tr("Titelbild", "Title screen");
    case CoverKind::Screenshot:
      return tr("Screenshot", "Screenshot");
  }
  return tr("Boxart", "Boxart");
}

std::string cover_site_url(System system) {
  std::string url = "https://";
  url += COVER_WEB_HOST;
  url += "/libretro-thumbnails/";
  url += thumbnail_repositories(system).front();
  url += "/find/master";
  return url;
}

}  // namespace orvel
