// Code points of the embedded icon font (Lucide) by their meaning in this program. Icons are
// drawn in the family FontFamily::Icons; every call site passes one of these.
#pragma once

#include <imgui.h>

namespace orvel::glyph {

inline constexpr ImWchar INFO = 0xE0F9;             // info: "Über", status line
inline constexpr ImWchar WARNING = 0xE193;          // triangle-alert: error and warning status
inline constexpr ImWchar CHECK = 0xE226;            // circle-check: verified, confirm
inline constexpr ImWchar SUN = 0xE178;              // theme switch while dark
inline constexpr ImWchar MOON = 0xE11E;             // theme switch while light
inline constexpr ImWchar GAMEPAD = 0xE0DF;          // gamepad-2: emulators, welcome
inline constexpr ImWchar FOLDER = 0xE247;           // folder-open
inline constexpr ImWchar LINK = 0xE102;             // link
inline constexpr ImWchar UNLINK = 0xE19C;           // missing file or link
inline constexpr ImWchar PLUS = 0xE13D;             // add
inline constexpr ImWchar TRASH = 0xE18E;            // trash-2: delete
inline constexpr ImWchar VIEW_LIST = 0xE106;        // list view
inline constexpr ImWchar VIEW_GALLERY = 0xE0FF;     // layout-grid: gallery view
inline constexpr ImWchar VIEW_CAROUSEL = 0xE4D0;    // gallery-thumbnails: carousel view
inline constexpr ImWchar VIEW_3D = 0xE061;          // box: 3D cartridge view
inline constexpr ImWchar DOWNLOAD = 0xE0B2;         // load or export
inline constexpr ImWchar FILE_EXPORT = 0xE318;      // file-down: export a file
inline constexpr ImWchar REFRESH = 0xE145;          // refresh-cw: replace or restore
inline constexpr ImWchar EDIT = 0xE172;             // square-pen
inline constexpr ImWchar STAR = 0xE176;             // favourite
inline constexpr ImWchar TAG = 0xE17F;              // tag
inline constexpr ImWchar SEARCH = 0xE151;           // search fields
inline constexpr ImWchar NOTES = 0xE0CC;            // file-text: notes heading
inline constexpr ImWchar HACKS = 0xE1D0;            // list-checks: hacks
inline constexpr ImWchar SAVES = 0xE14D;            // save: saves
inline constexpr ImWchar ATTACHMENTS = 0xE0C0;      // file: attachments heading
inline constexpr ImWchar CHEVRON_UP = 0xE070;       // move up
inline constexpr ImWchar CHEVRON_DOWN = 0xE06D;     // move down, open group
inline constexpr ImWchar CHEVRON_LEFT = 0xE06E;     // previous
inline constexpr ImWchar CHEVRON_RIGHT = 0xE06F;    // next, collapsed group
inline constexpr ImWchar OUTDENT = 0xE107;          // list-indent-decrease
inline constexpr ImWchar INDENT = 0xE108;           // list-indent-increase
inline constexpr ImWchar EYE_OFF = 0xE0BB;          // visibility
inline constexpr ImWchar CLOSE = 0xE1B2;            // x: cancel, remove a tag chip
inline constexpr ImWchar FILTER = 0xE0DC;           // funnel
inline constexpr ImWchar IMAGES = 0xE5C4;           // cover database
inline constexpr ImWchar IMAGE = 0xE0F6;            // image file
inline constexpr ImWchar ARCHIVE_RESTORE = 0xE2CD;  // take over an older library
inline constexpr ImWchar COPY = 0xE09E;             // copy into the library
inline constexpr ImWchar EXTERNAL_LINK = 0xE0B9;    // open in the web browser

}  // namespace orvel::glyph

namespace orvel {

// Every glyph above: baked into the atlas from the start.
inline constexpr ImWchar PROGRAM_GLYPHS[] = {
    glyph::INFO,         glyph::WARNING,
    glyph::CHECK,        glyph::SUN,
    glyph::MOON,         glyph::GAMEPAD,
    glyph::FOLDER,       glyph::LINK,
    glyph::UNLINK,       glyph::PLUS,
    glyph::TRASH,        glyph::VIEW_LIST,
    glyph::VIEW_GALLERY, glyph::VIEW_CAROUSEL,
    glyph::VIEW_3D,      glyph::DOWNLOAD,
    glyph::FILE_EXPORT,  glyph::REFRESH,
    glyph::EDIT,         glyph::STAR,
    glyph::TAG,          glyph::SEARCH,
    glyph::NOTES,        glyph::HACKS,
    glyph::SAVES,        glyph::ATTACHMENTS,
    glyph::CHEVRON_UP,   glyph::CHEVRON_DOWN,
    glyph::CHEVRON_LEFT, glyph::CHEVRON_RIGHT,
    glyph::OUTDENT,      glyph::INDENT,
    glyph::EYE_OFF,      glyph::CLOSE,
    glyph::FILTER,       glyph::IMAGES,
    glyph::IMAGE,        glyph::ARCHIVE_RESTORE,
    glyph::COPY,         glyph::EXTERNAL_LINK,
};

}  // namespace orvel
