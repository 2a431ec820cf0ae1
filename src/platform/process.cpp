/*
 * Assigning over a handle or destroying it detaches the child it still holds.
 */
#include "platform/process.h"

namespace orvel {

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    if (valid()) detach();
    native_ = o.native_;
    o.native_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (valid()) detach();
}

}  // namespace orvel
