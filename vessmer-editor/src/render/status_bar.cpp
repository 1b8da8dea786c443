#include "vessmer-editor/src/render/status_bar.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/sidebar/pieces.hpp"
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

// The first `cells` characters of `text` when it takes more, the last of them an ellipsis.
std::string clipped(const std::string& text, std::size_t cells) {
  if (toolkit::count_chars(text) <= cells) return text;
  if (cells == 0) return {};
  std::size_t end = 0;
  for (std::size_t kept = 0; kept + 1 < cells && end < text.size(); ++kept)
    end += platform::utf8::decode(text, end).length;
  return text.substr(0, end) + "\u2026";
}

// The status message in the cells the fields leave it: the bar spans the window (or the part
// beside the sidebar), every text in it is the monospaced font at one size, so the fields' widths
// are their characters times one cell and the message is cut before the title rather than drawn
// under it.
std::string fitted_message(const EditorApp& app, const std::string& message,
                           const std::vector<std::string>& fields, float s) {
  if (!app.window_width) return message;
  if (!(app.font_size > 0)) return message;
  const float cell = app.cell_width / app.font_size * 16 * s;
  if (!(cell > 0)) return message;
  // Padding at both ends and a gap between each two of the row's children: the fields, the
  // message and the flexible space before the position.
  float taken = 2 * 10 * s + static_cast<float>(fields.size() + 1) * 14 * s;
  for (const std::string& field : fields)
    taken += cell * static_cast<float>(toolkit::count_chars(field));
  // Beside an open workspace the bar runs under the panes only, right of the sidebar and its
  // divider. A pixel to spare, so that rounding in a text's measure never pushes the position
  // out.
  const float sidebar = app.workspace ? app.workspace->explorer_width + 4 * s : 0;
  const float room = *app.window_width - sidebar - taken - 1;
  const auto cells = room > 0 ? static_cast<std::size_t>(room / cell) : std::size_t{0};
  return clipped(message, cells);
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
    // Label, title, kind, encoding and position, in their order; the message goes second.
    std::vector<std::string> fields{label, title_text(document, pane)};
    if (const vessmer_text::TextDocument* text = document.text()) {
      fields.emplace_back(line_ending_text(text->metadata().line_endings));
      const bool latin1 = text->metadata().encoding == vessmer_text::TextEncoding::Latin1;
      fields.emplace_back(latin1 ? "Latin-1" : "UTF-8");
      fields.push_back(text_position(*text, pane));
    } else {
      const auto& bytes = std::get<editor_app::ByteContent>(document.content).bytes;
      fields.push_back(std::to_string(editor_app::bytes_per_row(app, pane)) + " bytes/row");
      fields.emplace_back("Binary");
      fields.push_back(byte_position(bytes, pane));
    }
    row.push(status_text(fields[0], s, label_color));
    if (app.status) {
      std::string message = fitted_message(app, app.status->text, fields, s);
      if (!message.empty()) {
        const bool cut = message != app.status->text;
        Element shown = status_text(std::move(message), s, tone_color(th, app.status->tone));
        // A cut message shows whole in a tip over it, wrapped; the bar stays one line.
        if (cut) {
          shown = sidebar_tooltip(std::move(shown), app.status->text, toolkit::TooltipPosition::Top,
                                  th, TipLines::Wrapped);
        }
        row.push(std::move(shown));
      }
    }
    row.push(status_text(std::move(fields[1]), s, th.fg));
    row.push(status_text(std::move(fields[2]), s, th.accent));
    row.push(status_text(std::move(fields[3]), s, th.accent_3));
    row.push(toolkit::horizontal_space());
    row.push(status_text(std::move(fields[4]), s, th.muted));
  }
  return toolkit::container(std::move(row))
      .width(toolkit::Length::fill())
      .height(33 * s)
      .background(theme::to_toolkit(th.surface));
}

}  // namespace editor_render
