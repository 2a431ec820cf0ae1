// Asking the window shell for frames. The shell waits for input while nothing happens; a
// running animation or a finished background job asks for the next frame here.
#pragma once

namespace orvel {

// GUI thread: draw another frame right after this one (animations call this every frame
// while they move).
void request_frame();

// Any thread: wake the shell and draw a frame soon (workers call this after sending their
// result).
void request_frame_from_any_thread();

// Window shell: whether a frame was asked for since the last call (clears the request).
bool take_frame_request();

// Window shell: how a waiting shell is woken from another thread.
void set_frame_waker(void (*waker)());

}  // namespace orvel
