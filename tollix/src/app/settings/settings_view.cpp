/*
 * Draws the row for one setting of a tool and works out the text it shows. tool_field_row reads
 * the stored value through own_value_text, then uses whether that text is blank, and whether an
 * inherited value was passed in, to choose between the required tag, the fallback hint or neither.
 * It stores nothing itself: typing and Browse send messages that name the tool, the key and the
 * page they belong to.
 */
#include "tollix/src/app/settings/settings_view.hpp"

#include <utility>

#include "tollix/src/app/view_helpers.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/json/writer.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/src/unicode.hpp"

namespace settings {
namespace {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using toolkit::Length;

constexpr float kRowText = 14;
constexpr float kSmallText = 12;

// A value's JSON text on one line: the writer's line breaks and indentation become one space
// (a string's own line breaks are escapes, so only the layout is touched).
std::string one_line_json(const zqm::json::Value& value) {
  const std::string pretty = zqm::json::write_pretty(value);
  std::string out;
  // The result is never longer than the source, since each line break becomes one space and the
  // indentation after it is dropped.
  out.reserve(pretty.size());
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    if (pretty[i] != '\n') {
      out += pretty[i];
      continue;
    }
    while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
    // The inner loop stops on the last indentation space, so the outer step lands on the next real
    // character. A bracket, a line break, two spaces and 1 come out as a bracket, one space and 1.
    out += ' ';
  }
  return out;
}

toolkit::Text small_text(std::string text, float s, theme::Color color) {
  return std::move(toolkit::text(std::move(text))
                       .size(kSmallText * s)
                       .line_height(1.3f)
                       .color(theme::to_toolkit(color)));
}

}  // namespace

// A missing tool, an entry that is not an object, a missing key and a stored empty string all give
// an empty text, so a caller cannot tell them apart.
std::string own_value_text(const project::SettingsMap& settings, std::string_view tool,
                           std::string_view key) {
  const auto entry = settings.find(std::string(tool));
  if (entry == settings.end() || !entry->second.is_object()) return {};
  const zqm::json::Value* value = zqm::json::find(*entry->second.object(), key);
  if (value == nullptr) return {};
  // Strings lose their quotes here, so the string 5 and the number 5 look the same in the input.
  if (const std::string* text = value->string()) return *text;
  return one_line_json(*value);
}

// The id leaves out for_target, so a field has the same id on the Target and Machine pages.
std::string tool_field_input_id(std::string_view tool, std::string_view key) {
  std::string id = "tool-field:";
  id += tool;
  id += '/';
  id += key;
  return id;
}

Element tool_field_row(bool for_target, std::string_view tool,
                       const toolchains::SettingField& field, const project::SettingsMap& settings,
                       const std::optional<InheritedValue>& inherited, float s,
                       const theme::ResolvedTheme& th) {
  std::string value = own_value_text(settings, tool, field.key);
  // Must be worked out before value is moved into the input below. Text of spaces alone counts as
  // blank, though the input still shows the spaces.
  const bool blank = zqm::unicode::trim(value).empty();

  const toolkit::TextInputStyle look = view_styles::text_field(th, th.surface);
  auto input = toolkit::text_input<WorkbenchMessage>("", std::move(value))
                   .id(tool_field_input_id(tool, field.key))
                   .size(kRowText * s)
                   .padding(toolkit::Padding::all(5 * s))
                   .style(look)
                   .on_input(tollix_app::view_messages::ToolFieldInput{
                       std::string(tool), std::string(field.key), for_target});
  auto line = toolkit::row<WorkbenchMessage>(std::move(input))
                  .spacing(8 * s)
                  .align(toolkit::Alignment::Center);
  // Every kind but plain text gets a Browse button, whose message names the same tool, key and
  // page as the input's.
  if (field.kind != toolchains::SettingKind::Text) {
    line.push(toolkit::button(toolkit::text("Browse\u2026").size(kRowText * s).no_wrap())
                  .padding(toolkit::Padding::symmetric(4 * s, 10 * s))
                  .style(view_styles::standard_button(th.accent))
                  .on_press(machine_settings::browse_message(for_target, std::string(tool),
                                                             std::string(field.key))));
  }
  // Only the presence of an inherited value is tested, so one with an empty text also hides the
  // tag.
  if (field.required && blank && !inherited) line.push(small_text("required", s, th.danger));

  auto value_column = toolkit::column<WorkbenchMessage>(std::move(line)).spacing(2 * s);
  // The hint disappears once the field has a value of its own. A source of Machine and a value of
  // gcc would read "Machine: gcc".
  if (blank && inherited) {
    value_column.push(
        small_text(inherited->source + ": " + inherited->value, s, th.muted).no_wrap());
  }

  // The label cell, lowered to sit level with the input's text.
  auto label = toolkit::container(ui::form_row(th, s, field.label, th.fg, std::nullopt))
                   .padding(toolkit::Padding{6 * s, 0, 0, 0});
  return Element(toolkit::row<WorkbenchMessage>(std::move(label), std::move(value_column))
                     .spacing(12 * s)
                     .width(Length::fill()));
}

}  // namespace settings
