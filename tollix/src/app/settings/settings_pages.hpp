// What the Settings dialog draws (its frame is declared with the window's view): the General,
// Editor, Project and Target pages, the frame's measures and save-scope notes; the
// Target page's rows of tool settings with the Machine drop-down; and the Updates section of
// the General page. Each is a pure function of the workbench state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/settings/settings_dialog.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/settings/settings_drafts.hpp"

namespace tollix_app {
enum class SettingsPage : std::uint8_t;
}
namespace theme {
struct ResolvedTheme;
}
namespace toolchains {
struct SettingField;
}

namespace settings {

// The Target page's body: the form's name, entry, disk image and its contents, include search
// paths, toolchain and run target, the run arguments with the deploy line (Amiga deploy
// targets), one row per setting field of both tools, and the command line with the command it
// builds; the two-line notice alone while no target is selected.
[[nodiscard]] tollix_app::Element target_page_view(const tollix_app::Workbench& wb);

// The two save-scope notes of a page; the second is empty where the page has none.
struct ScopeNotes {
  std::string_view first;
  std::string_view second;
};
[[nodiscard]] ScopeNotes scope_notes(tollix_app::SettingsPage page);

// The body's height and the panel's width for the window, before scaling is undone: the
// smaller of the page's own size and the window's less its margin, the own size when the
// window leaves no room.
[[nodiscard]] float body_height(float window_height, float s);
[[nodiscard]] float panel_width(float window_width, float s);
// The control width of an Editor row: the panel's inner width less the label column, at least 1.
[[nodiscard]] float editor_control_width(float window_width, float s);

}  // namespace settings

namespace machine_settings {

// One entry of the Machine drop-down.
struct MachineChoice {
  bool is_default = false;
  std::string name;  // the default machine's name ("not set" when none), or the named machine
  [[nodiscard]] std::string shown() const;
  friend bool operator==(const MachineChoice&, const MachineChoice&) = default;
};

// The entries of a machine-backed run target's drop-down and the one chosen: Default first,
// the kind's machines in file order, and a name the target stores that none of them has
// appended last.
struct MachineChoices {
  std::vector<MachineChoice> entries;
  std::size_t chosen = 0;
};
[[nodiscard]] MachineChoices machine_choices(const setup_store::SetupDocument& setup,
                                             std::string_view kind,
                                             const std::optional<std::string>& stored);

// One row of the Target page for a tool's field: the Machine drop-down for the `machine`
// field of a machine-backed run target, else the field's text row with where its value
// comes from when the target leaves it empty.
[[nodiscard]] tollix_app::Element target_tool_rows_view(const tollix_app::Workbench& wb,
                                                        const target_page::TargetForm& form,
                                                        std::string_view tool,
                                                        const toolchains::SettingField& field);

}  // namespace machine_settings

namespace updates {

// The Updates row of the General page: the two switches, as the drafts hold them, and the
// privacy line.
[[nodiscard]] tollix_app::Element updates_settings_section(const tollix_app::Workbench& wb);

}  // namespace updates
