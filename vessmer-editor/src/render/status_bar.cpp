#include "vessmer-editor/src/render/status_bar.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/src/invariant.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "zqm-core/src/hex.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

using editor_app::EditorApp;
using editor_app::EditorDocument;
using editor_app::EditorMessage;
using editor_app::EditorPane;

// The prompt being typed, prefix and text, or nothing in normal mode.
std::optional<std::string> prompt_line(const EditorApp& app, const EditorPane& pane) {
  if (app.small_prompt) {
    switch (*app.small_prompt) {
      case 0:
        return "line " + app.small_prompt_input;
      case 1:
        return "set mark " + app.small_prompt_input;
      case 2:
        return "jump to mark " + app.small_prompt_input;
      default:
        break;
    }
  }
  if (app.keymap_profile == editor_app::kProfileVim) {
    if (pane.mode == editor_app::kModeCommand) return ":" + app.command_line;
    if (pane.mode == editor_app::kModeSearch) return "/" + app.command_line;
  }
  return std::nullopt;
}

std::pair<const char*, theme::Color> mode_label(const EditorApp& app, const EditorPane& pane) {
  const theme::ResolvedTheme& th = app.theme;
  if (app.keymap_profile != editor_app::kProfileVim) return {"STANDARD", th.muted};
  switch (pane.mode) {
    case editor_app::kModeNormal:
      return {"NORMAL", th.accent};
    case editor_app::kModeInsert:
      return {"INSERT", th.accent_2};
    case vim::kModeVisualLine:
      return {"V-LINE", th.selection};
    case vim::kModeVisualBlock:
      return {"V-BLOCK", th.selection};
    default:
      return {"VISUAL", th.selection};
  }
}

theme::Color tone_color(const theme::ResolvedTheme& th, std::uint8_t tone) {
  switch (tone) {
    case editor_app::kToneAttention:
      return th.attention;
    case editor_app::kToneFailure:
      return th.danger;
    default:
      return th.fg;
  }
}

std::string title_text(const EditorDocument& document, const EditorPane& pane) {
  std::string title = editor_app::document_title(document);
  if (pane.diff) {
    title += "  [";
    title += editor_app::diff_sides_label(pane.diff->mode);
    title += "]";
  }
  if (document.is_dirty()) title += "*";
  return title;
}

const char* line_ending_text(const vessmer_text::LineEndings& endings) {
  const auto* uniform = std::get_if<vessmer_text::LineEndings::Uniform>(&endings.value);
  if (uniform == nullptr) return "Mixed";
  switch (uniform->kind) {
    case vessmer_text::LineEnding::CrLf:
      return "CRLF";
    case vessmer_text::LineEnding::Cr:
      return "CR";
    default:
      return "LF";
  }
}

// Line and column from 1. A caret past the end (the text was shortened under it by a reload
// or an outside write) shows at the end of the text instead of stopping the program.
std::string text_position(const vessmer_text::TextDocument& text, const EditorPane& pane) {
  const vessmer_text::CharOffset caret{std::min(pane.caret().value, text.len_chars())};
  const auto position = text.offset_to_position(caret);
  ZQM_INVARIANT(position.has_value(), "caret inside its document");
  return std::to_string(position->line + 1) + ":" + std::to_string(position->column + 1);
}

std::string byte_position(const std::string& bytes, const EditorPane& pane) {
  const std::size_t length = bytes.size();
  std::size_t shown = length == 0 ? 0 : std::min(pane.byte_caret, length - 1);
  // The offset width holds every digit of length - 1, so the shown offset always fits.
  std::string digits(hex::offset_width(length), '0');
  for (auto at = digits.rbegin(); at != digits.rend() && shown != 0; ++at, shown >>= 4)
    *at = "0123456789ABCDEF"[shown & 0xF];
  return "0x" + digits + " / " + std::to_string(length) + " bytes";
}

}  // namespace

Element status_text(std::string text, float scale, theme::Color color) {
  return toolkit::text(std::move(text))
      .font(hack_font())
      .size(16 * scale)
      .line_height(1.3f)
      .color(theme::to_toolkit(color))
      .no_wrap();
}

Element status_bar_view(const EditorApp& app) {
  const float s = editor_app::chrome_scale(app.font_size);
  const theme::ResolvedTheme& th = app.theme;
  const EditorPane& pane = editor_app::focused_leaf(app);
  const EditorDocument& document = editor_app::focused_document(app);

  auto row = toolkit::row<EditorMessage>()
                 .padding(toolkit::Padding::symmetric(2 * s, 10 * s))
                 .spacing(14 * s)
                 .width(toolkit::Length::fill())
                 .height(toolkit::Length::fill())
                 .align(toolkit::Alignment::Center);
  if (std::optional<std::string> prompt = prompt_line(app, pane)) {
    row.push(status_text(std::move(*prompt), s, th.fg));
    row.push(toolkit::horizontal_space());
  } else {
    const auto [label, label_color] = mode_label(app, pane);
    row.push(status_text(label, s, label_color));
    if (app.status) row.push(status_text(app.status->text, s, tone_color(th, app.status->tone)));
    row.push(status_text(title_text(document, pane), s, th.fg));
    if (const vessmer_text::TextDocument* text = document.text()) {
      row.push(status_text(line_ending_text(text->metadata().line_endings), s, th.accent));
      const bool latin1 = text->metadata().encoding == vessmer_text::TextEncoding::Latin1;
      row.push(status_text(latin1 ? "Latin-1" : "UTF-8", s, th.accent_3));
      row.push(toolkit::horizontal_space());
      row.push(status_text(text_position(*text, pane), s, th.muted));
    } else {
      const auto& bytes = std::get<editor_app::ByteContent>(document.content).bytes;
      const std::size_t per_row = editor_app::bytes_per_row(app, pane);
      row.push(status_text(std::to_string(per_row) + " bytes/row", s, th.accent));
      row.push(status_text("Binary", s, th.accent_3));
      row.push(toolkit::horizontal_space());
      row.push(status_text(byte_position(bytes, pane), s, th.muted));
    }
  }
  return toolkit::container(std::move(row))
      .width(toolkit::Length::fill())
      .height(33 * s)
      .background(theme::to_toolkit(th.surface));
}

}  // namespace editor_render
