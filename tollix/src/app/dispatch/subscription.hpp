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

// Asked after an update that kept the view (`view_kept`): whether the subscriptions stand too.
// The workbench keeps its view only for a slow tick that found nothing, and such a tick leaves
// what `subscription` reads: the slow interval stays once reached, and drags and the wheel's
// glide are work the tick finds none of. So the loop asks for no new subscriptions then.
[[nodiscard]] bool subscriptions_kept(Workbench& wb);

// Whether a drag has left its press point: the larger of the two distances is beyond 5; a
// distance that is not a number gives way to the other.
[[nodiscard]] bool moved_beyond_press(float dx, float dy);

}  // namespace tollix_app
