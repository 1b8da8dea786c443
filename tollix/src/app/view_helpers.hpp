// The small builders the workbench's pages, panels and dialogs share, so that their form rows,
// buttons, help marks, tooltips and chips look alike and line up. Each is a pure function of
// its arguments that returns one element; none keeps state or reads the workbench. Sizes
// follow the UI scale `s` the caller passes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/view.hpp"

namespace theme {
struct Color;
struct ResolvedTheme;
}  // namespace theme
namespace toolkit {
template <class M>
class Button;
template <class M>
class TextInput;
struct TextInputStyle;
enum class TooltipPosition : std::uint8_t;
}  // namespace toolkit

namespace ui {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;

// The label cell that starts a form row: 140 × s wide whether or not it has help, so the
// controls of consecutive rows start at the same x. The label at 14 × s, then the help tip.
[[nodiscard]] Element form_row(const theme::ResolvedTheme& theme, float s, std::string_view label,
                               theme::Color label_color, std::optional<std::string_view> help);

// A drop-down of the options, filling the width, that shows `current`, also when it is none of
// them (nothing when `current` is empty); choosing an option sends `chosen` of its text.
[[nodiscard]] Element form_pick_list(const theme::ResolvedTheme& theme,
                                     std::vector<std::string> options, std::string current, float s,
                                     std::function<WorkbenchMessage(std::string)> chosen);

// The label cell and a drop-down of the options that shows `current`, also when it is none
// of them; choosing an option sends `chosen` of its text.
[[nodiscard]] Element form_pick_list_row(const theme::ResolvedTheme& theme, std::string_view label,
                                         std::optional<std::string_view> help,
                                         std::vector<std::string> options, std::string current,
                                         float s,
                                         std::function<WorkbenchMessage(std::string)> chosen);

// The "?" that opens a row's help, written in Markdown.
[[nodiscard]] Element help_tip_text(std::string_view help, const theme::ResolvedTheme& theme,
                                    float s);

// Unframed buttons, tinted under the pointer: an icon (faded without a message) and a text.
// Without a message either is disabled.
[[nodiscard]] Element icon_button(std::uint8_t icon, std::optional<WorkbenchMessage> message,
                                  theme::Color color, float s);
[[nodiscard]] Element text_button(std::string label, std::optional<WorkbenchMessage> message,
                                  theme::Color color, float s);

// A lightly filled, outlined button without its message yet: the caller adds it.
[[nodiscard]] toolkit::Button<WorkbenchMessage> inset_text(std::string label, theme::Color color,
                                                           float s);

// The query fields' look: surface, an accent border (faded until focused), faded placeholder.
[[nodiscard]] toolkit::TextInputStyle query_field_look(const theme::ResolvedTheme& theme);

// The input with a clear cross at its right end while `show_clear`; `v` and `h` are its
// padding without the cross, which adds 12 × s + h at the right.
[[nodiscard]] Element clearable_input(toolkit::TextInput<WorkbenchMessage> input, bool show_clear,
                                      WorkbenchMessage clear, theme::Color color, float v, float h,
                                      float s);

// The content with a tip beside it (or following the pointer) after 350 ms.
[[nodiscard]] Element with_tooltip(Element content, std::string tip,
                                   const theme::ResolvedTheme& theme,
                                   toolkit::TooltipPosition position);

}  // namespace ui

namespace settings {

// One entry of the Settings category list.
struct CategoryEntry {
  std::string label;
  bool selected = false;
  tollix_app::WorkbenchMessage message;
};

// A button of a value row.
struct ValueRowButton {
  std::string label;
  tollix_app::WorkbenchMessage message;
};

// A form row that wraps when the width runs out: the label cell, the value, the buttons.
[[nodiscard]] tollix_app::Element form_value_row(const theme::ResolvedTheme& theme, float s,
                                                 std::string_view label,
                                                 std::optional<std::string_view> help,
                                                 std::string value,
                                                 std::vector<ValueRowButton> buttons);

// The Settings category list, `width` wide: only the selected entry is tinted.
[[nodiscard]] tollix_app::Element category_button(std::vector<CategoryEntry> entries,
                                                  theme::Color normal, theme::Color selected,
                                                  float width, float s);

}  // namespace settings

namespace machine_control {

// One button of the Build panel's machine row.
[[nodiscard]] tollix_app::Element menu_item(float s, theme::Color label_color,
                                            const theme::ResolvedTheme& theme,
                                            std::string_view label,
                                            tollix_app::WorkbenchMessage message);

}  // namespace machine_control

namespace search {

// One option chip of the Search panel ("Aa", "ab", ".*"), lit while on, with its tip below.
[[nodiscard]] tollix_app::Element option_chip(const theme::ResolvedTheme& theme, float s,
                                              std::string_view label, std::string tip, bool on,
                                              SearchMessage message);

}  // namespace search
