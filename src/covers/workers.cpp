// The network side of the cover jobs (listings and downloads over HTTPS) is not built yet.
// Until it is, every job answers at once with a text saying so, which keeps the interface's
// job states consistent: each job still sends its one message and ends.
#include "covers/workers.h"

#include "core/text.h"

namespace orvel {

namespace {

std::string not_available_text() {
  return tr("Die Cover-Suche im Netz ist in dieser Version noch nicht verfügbar.",
            "Searching covers online is not available in this version yet.");
}

void wake(const RepaintRequest& repaint) {
  if (repaint) repaint();
}

}  // namespace

void auto_cover_search_worker(Sender<AutoCoverMessage> tx, std::string name, std::string,
                              uint64_t rom_id, System, RepaintRequest repaint) {
  tx.send(AutoCoverMessage{fail(not_available_text()), std::move(name), rom_id});
  wake(repaint);
}

void load_cover_names_worker(Sender<CoverNamesMessage> tx, System system, RepaintRequest repaint) {
  tx.send(CoverNamesMessage{system, fail(not_available_text())});
  wake(repaint);
}

void download_cover_worker(Sender<CoverPreviewMessage> tx, std::string name, CoverKind, System,
                           RepaintRequest repaint) {
  tx.send(CoverPreviewMessage{fail(not_available_text()), std::move(name)});
  wake(repaint);
}

}  // namespace orvel
