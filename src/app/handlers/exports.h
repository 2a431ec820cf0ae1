// Exports of the detail panel: the patched ROM, the ROM as stored, one hack's patch file and
// one save file, each written where the user chooses; and the CRC-32 of the patched result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/handlers/dispatch.h"
#include "core/system.h"
#include "platform/dialogs.h"

namespace orvel {

// A proposed file name: \ / : * ? " < > | become '_', white space is trimmed from both ends,
// and an empty result becomes "rom".
std::string sanitize_export_name(std::string_view name);

// The save-dialog filter of a system's images; its first extension is the one proposed.
FileFilter rom_export_filter(System system);

// "{rom} [{hack}].{ext}" for one applied hack, "{rom} [{n} Hacks].{ext}" for several.
std::string patched_export_name(const Rom& rom, const std::vector<std::string>& applied);

// Each looks its records up first and does nothing when one is missing; a cancelled dialog
// ends it with nothing written. After a write the folder of the new file is opened.
void export_patched_rom(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t set_id);
void export_original_rom(App& app, DispatchContext& ctx, uint64_t rom_id);
void export_hack_file(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t set_id,
                      uint64_t hack_id);
void export_save(App& app, DispatchContext& ctx, uint64_t rom_id, uint64_t save_id);

// Patches the ROM like the export and keeps the result's CRC-32 in app.result_crc; a failure
// clears it, as the value shown would belong to another choice of hacks.
void compute_result_crc(App& app, uint64_t rom_id, uint64_t set_id);

// What the patched result of a hack set depends on: the ROM's file, the copier-header choice
// and the applied hacks in their order. Equal texts mean equal results.
std::string result_crc_inputs(const Rom& rom, uint64_t set_id, bool strip_copier_header);

// Clears app.result_crc once the ROM, the ticked hacks or their order differ from what it was
// computed from.
void drop_stale_result_crc(App& app);

}  // namespace orvel
