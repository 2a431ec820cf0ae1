/*
 * Supplies a DropHover that reports neither a hover nor a change, so callers need no null check.
 */
#include "platform/drop_hover.h"

namespace orvel {
namespace {

class NoDropHover final : public DropHover {
 public:
  bool files_hovering() override { return false; }
  bool take_change() override { return false; }
  void input_seen() override {}
};

}  // namespace

std::unique_ptr<DropHover> no_drop_hover() { return std::make_unique<NoDropHover>(); }

}  // namespace orvel
