// The attachments section of the detail panel: the heading with "Datei anhängen" and one chip
// per attached file (open, rename, delete), flowing across the panel in stored order. Only the
// rename state is written while drawing; everything else is queued.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "library/records.h"

namespace orvel {

// The icon of an attachment, by the text after the last '.' of its display name (the whole
// name when it has none), ASCII letters lower-cased: documents get file-text, pictures image,
// everything else the plain file glyph.
ImWchar attachment_icon(std::string_view name);

// "Dateien / Anleitungen ({count})" as a heading with attach_button at the right.
void attachments_header(const Rom& rom, ActionList& actions);
// "Datei anhängen": queues AttachFiles.
void attach_button(const Rom& rom, ActionList& actions);

// One chip per attachment of the ROM as a wrapping row; the chip that `renaming_attachment`
// names shows the rename field on `attachment_name_buf` instead. "OK" queues RenameAttachment
// with the trimmed buffer; the trash button queues DeleteAttachment at once.
void attachment_rows(const Rom& rom, std::optional<uint64_t>& renaming_attachment,
                     std::string& attachment_name_buf, ActionList& actions);

}  // namespace orvel
