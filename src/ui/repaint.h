// Asking the window shell for frames. The shell waits for input while nothing happens; a
// running animation or a finished background job asks for the next frame here.
#pragma once

#include <chrono>
#include <optional>

namespace orvel {

// GUI thread: draw another frame right after this one (animations call this every frame
// while they move).
void request_frame();

// GUI thread: draw a frame once `delay` has passed, even when no input arrives (for what
// changes with time without moving every frame, such as a blinking text cursor). Counts for
// the next frame only: whoever still waits for a time asks again in the frame it draws.
void request_frame_after(std::chrono::steady_clock::duration delay);

// Any thread: wake the shell and draw a frame soon (workers call this after sending their
// result).
void request_frame_from_any_thread();

// Window shell: whether a frame was asked for since the last call (clears the request).
bool take_frame_request();

// Window shell: the earliest time asked for with request_frame_after since the last call
// (clears it); nothing when no one asked.
std::optional<std::chrono::steady_clock::time_point> take_frame_deadline();

// Window shell: how a waiting shell is woken from another thread.
void set_frame_waker(void (*waker)());

}  // namespace orvel
