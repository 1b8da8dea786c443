// The Settings page: the text size, and with its own window the theme and the menu bar; the
// panes' columns and size format; and with its own window the Emulators section, whose rows
// show each emulator's readiness and edit its program, configuration and deploy folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/run/run_block.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"

namespace run {

// What a readiness line or an emulator card says: nothing, "✓ Ready", or "Not set up" with
// the reason below.
struct Readiness {
  enum class State : std::uint8_t { NotChecked, Ready, NotSetUp };
  State state = State::NotChecked;
  std::string reason;
};
[[nodiscard]] Readiness readiness_of(const std::optional<fm_state::ProgramReadiness>& check);

// The reason without the advice to visit the Emulators page the user is reading.
[[nodiscard]] std::string strip_settings_advice(std::string_view reason);

// A titled line with its subtitle and its readiness.
view::Element emulator_readiness_rows(const app::FileManager& fm, std::string title,
                                      std::string subtitle, const Readiness& status, float t);
// One emulator's box: "{machine} — {emulator}" with its readiness above what the page puts in.
view::Element emulator_card(const app::FileManager& fm, std::uint8_t emulator,
                            const Readiness& status, view::Element inside, float t);
// The emulator's location field of that row with its "Choose…" button; an empty column when the
// emulator has no such row.
view::Element emulator_settings_rows(const app::FileManager& fm, std::uint8_t emulator,
                                     std::uint8_t row, float t);

}  // namespace run

namespace view {

// min(520, max(160, window height − 240)).
[[nodiscard]] float settings_area_height(float window_height);
// "15 pt", "15.5 pt".
[[nodiscard]] std::string text_size_label(float text_size);

Element settings_page(const app::FileManager& fm);

}  // namespace view
