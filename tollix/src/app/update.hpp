// The one way a message changes the workbench: the central handler, then the embedded editor
// kept in step (its tab strip, who has the keyboard, its reads and saves routed and their
// answers fed back through the bridge).
#pragma once

#include <cstdint>
#include <optional>

#include "tollix/src/app/message.hpp"

namespace tollix_app {

struct Workbench;

// After this many ticks in a row that started nothing the loop ticks slowly.
inline constexpr std::uint32_t kIdleAfterTicks = 90;

[[nodiscard]] Task update(Workbench& wb, WorkbenchMessage message);
// Once the window has shown a frame: the editor's colouring workers start on what it asked.
void frame_shown(Workbench& wb);
// Whether the last update left everything the view shows as it was: a slow tick that found
// no job, no answer and no pending work, before it ran and after. The loop then keeps the tree
// built before and paints nothing.
[[nodiscard]] bool view_kept(Workbench& wb);
// Whether a tick can find nothing to collect or step now: the tick is the slow one, no job
// runs or holds an answer, no emulator or deploy, no check, dialog or pane with workers of its
// own, no periodic git refresh on show, and the editor has no reads, colouring or scrolling
// pending.
[[nodiscard]] bool tick_finds_nothing(const Workbench& wb);
// Whether the message is a left release, taken by a widget or not, while no drag is under way:
// no divider, Explorer entry, tab, text selection, press in a text pane or sidebar edge held,
// and no column of the File Manager's being resized. Such a release ends nothing, so the view
// stands as it was.
[[nodiscard]] bool release_ends_nothing(const Workbench& wb, const WorkbenchMessage& message);
// Whether the last update left every part of the view where it stood with the same handlers:
// a shade of a File Manager row under the pointer, or a pointer's move while no drag is under
// way, which carried out no request of the pane's and routed no answer of the editor's. The
// pointer's next event may then meet the tree built before.
[[nodiscard]] bool layout_kept(Workbench& wb);
// Whether the message is a pointer's move, taken by a widget or not, while no drag is under way
// (as for `release_ends_nothing`), or a File Manager row's shade under the pointer.
[[nodiscard]] bool moves_nothing(const Workbench& wb, const WorkbenchMessage& message);
// Whether the first screen is complete: with a project, once the reads whose answers change
// what the window shows (the reopened documents, the Explorer's folders) have come back and
// their text is coloured, since until then the screen is not the one it settles on.
[[nodiscard]] bool first_screen_ready(const Workbench& wb);
// The menu check, then the message's arm.
[[nodiscard]] Task handle_message(Workbench& wb, WorkbenchMessage message);
// The arm of each message; every message has one.
[[nodiscard]] Task dispatch(Workbench& wb, WorkbenchMessage& message);

// The message that dismisses the frontmost open layer, nothing when none is open.
[[nodiscard]] std::optional<WorkbenchMessage> input_layer(const Workbench& wb);
// Whether the editor has the keyboard: no layer open, the menu bar closed, no Explorer name
// field, no modal state in the editor, no File Manager dialog, and the sidebar not holding it.
[[nodiscard]] bool editor_owns_keyboard(const Workbench& wb);

}  // namespace tollix_app
