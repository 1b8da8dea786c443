// The emulator settings behind the Settings page's Emulators section and the Connections
// dialog's machine-side tools: refreshing the locations from the shared setup with each
// emulator's readiness, editing, picking and saving the locations, the two Amiga emulator
// choices kept in the settings file, the etherload location and the Apollo's deploy drawer,
// and where "Set up…" of an emulator leads.
#pragma once

#include <cstdint>

#include "vessmer-file-manager/src/app/update.hpp"

namespace run {

// Rebuilds the emulator settings from the shared setup; unsaved edits are dropped. A setup that
// cannot be read keeps the previous model and shows why.
void refresh_tool_locations(app::FileManager& fm);

// A File Manager with its own window opens its Settings on the Emulators section; one inside
// the workbench asks its host to open the settings of the emulator in question.
void set_up_emulator(app::FileManager& fm);

// The run actions handled here, one overload each.
app::Task tool_location_action(app::FileManager& fm, action::SetUpEmulator&);
app::Task tool_location_action(app::FileManager& fm, action::EditToolSetting& edit);
app::Task tool_location_action(app::FileManager& fm, action::ChooseToolPath& choose);
app::Task tool_location_action(app::FileManager& fm, action::ToolPathChosen& chosen);
app::Task tool_location_action(app::FileManager& fm, action::SaveToolSettings&);
app::Task tool_location_action(app::FileManager& fm, action::SaveAmigaEmulator& save);
app::Task tool_location_action(app::FileManager& fm, action::SaveFloppyEmulator& save);
app::Task tool_location_action(app::FileManager& fm, action::EditEtherloadLocation& edit);
app::Task tool_location_action(app::FileManager& fm, action::SaveEtherloadLocation&);
app::Task tool_location_action(app::FileManager& fm, action::EditVaradaDrawer& edit);
app::Task tool_location_action(app::FileManager& fm, action::SaveVaradaDrawer&);

}  // namespace run

namespace settings_page {

// The Settings page's section list: the Emulators section of a File Manager inside the
// workbench is the host's, so choosing it there asks the host instead of switching.
void choose_section(app::FileManager& fm, std::uint8_t section);

}  // namespace settings_page
