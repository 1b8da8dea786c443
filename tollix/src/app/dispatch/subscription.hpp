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

// Whether a drag has left its press point: the larger of the two distances is beyond 5; a
// distance that is not a number gives way to the other.
[[nodiscard]] bool moved_beyond_press(float dx, float dy);

}  // namespace tollix_app
