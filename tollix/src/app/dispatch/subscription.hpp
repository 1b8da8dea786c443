// What the workbench listens to: the window's input, the presses and Escapes a widget took,
// the periodic tick (fast while busy, slow when idle), and the editor's edge and wheel
// scrolling while they run.
#pragma once

#include <chrono>
#include <cstdint>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/update.hpp"
#include "toolkit/src/subscription.hpp"

namespace tollix_app {

struct Workbench;

inline constexpr std::chrono::milliseconds kBusyTick{33};
inline constexpr std::chrono::milliseconds kIdleTick{500};
inline constexpr std::chrono::milliseconds kEdgeScrollInterval{60};
inline constexpr std::chrono::milliseconds kWheelScrollInterval{8};

[[nodiscard]] toolkit::Subscription<WorkbenchMessage> subscription(const Workbench& wb);

// Asked after every update: whether the subscriptions stand as the update before left them.
// They read only which tick runs (busy or slow), whether a drag scrolls past the text's edge,
// whether the wheel's glide runs, and the File Manager pane's own state: an update that leaves
// the first three and finds no pane (a typed key, a slow tick that found nothing) keeps them,
// so that keys typed faster than frames do not each ask for them again.
[[nodiscard]] bool subscriptions_kept(Workbench& wb);

// Whether a drag has left its press point: the larger of the two distances is beyond 5; a
// distance that is not a number gives way to the other.
[[nodiscard]] bool moved_beyond_press(float dx, float dy);

}  // namespace tollix_app
