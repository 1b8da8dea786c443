/*
 * Turns menu rows into a window-wide overlay and picks the row an arrow key moves to. The panel is
 * sized before any layout: view gets a size from panel_size, hands it to placement for the corner,
 * and only then builds the rows. The estimate and the drawn items both take their heights from
 * row_height, which keeps them in step. Nothing is remembered here between calls; the highlight
 * comes in as an argument each time.
 */
#include "zqm-core/src/ui/context_menu.hpp"

#include <algorithm>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/menu_view.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace context_menu {

namespace {

using menu::detail::menu_text;
using toolkit::Alignment;
using toolkit::AnyMessage;
using toolkit::Interaction;
using toolkit::Length;
using toolkit::Padding;
using toolkit::px;
using Widget = std::unique_ptr<toolkit::Widget>;

// An enabled item with a detail, or any disabled item (its reason, even empty).
bool has_second_line(const detail::Row& row) {
  return !row.enabled || row.second.has_value();
}

// An item with a second line is 24 for the label plus 16 for the detail, the two heights item_row
// gives its lines; change one and the others must follow.
float row_height(const detail::Row& row, float s) {
  if (row.separator) return 7 * s;
  return has_second_line(row) ? 40 * s : 24 * s;
}

Widget item_row(const detail::Row& row, std::size_t index, bool highlighted,
                const theme::ResolvedTheme& theme, float s,
                const std::function<AnyMessage(std::size_t)>& hover) {
  const theme::Color dim = view_styles::with_alpha(theme.muted, 0.4f);
  toolkit::Flex<AnyMessage> line(toolkit::Axis::Horizontal);
  line.align(Alignment::Center).width(Length::fill());
  line.push(menu_text(row.label, 15 * s, row.enabled ? theme.fg : dim));
  line.push(toolkit::horizontal_space());
  if (row.hint) line.push(menu_text(*row.hint, 15 * s, row.enabled ? theme.muted : dim));

  toolkit::Flex<AnyMessage> lines(toolkit::Axis::Vertical);
  lines.width(Length::fill());
  lines.push(
      toolkit::container(std::move(line)).width(Length::fill()).height(px(24 * s)).center_y());
  if (has_second_line(row)) {
    // An absent or empty reason still fills its 16-high line, so the row matches row_height. The
    // text keeps the full muted colour on a disabled row, where label and hint are dimmed.
    lines.push(toolkit::container(menu_text(row.second.value_or(""), 12 * s, theme.muted))
                   .width(Length::fill())
                   .height(px(16 * s)));
  }
  auto box = toolkit::container(std::move(lines))
                 .width(Length::fill())
                 .height(px(row_height(row, s)))
                 .padding(Padding{0, 12 * s, 0, 12 * s})
                 .style(view_styles::menu_item(theme.accent, highlighted));
  // A disabled row gets no mouse area, so it has no press or hover message to send.
  if (!row.enabled) return std::move(box).into_widget();
  auto area = std::make_unique<toolkit::MouseAreaWidget>(std::move(box).into_widget());
  area->on_press = row.message;
  // The hover message is made now, while the view is built, and not when the pointer enters, so
  // this widget does not keep the callback.
  area->on_enter = hover(index);
  area->interaction = Interaction::Pointer;
  return area;
}

// Marks every press, release and wheel turn over the window as taken once the layers have
// seen it, so that neither the tree beneath nor the application's listeners act on it.
class SwallowWidget final : public toolkit::Widget {
 public:
  explicit SwallowWidget(std::unique_ptr<toolkit::Widget> content) : content_(std::move(content)) {}
  const char* name() const override { return "context menu"; }
  toolkit::Sizing size() const override { return content_->size(); }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits& limits) override {
    toolkit::Node child = content_->layout(tree.children[0], ctx, limits);
    const toolkit::Size size = child.size();
    std::vector<toolkit::Node> kids;
    // The content sits one level down, as child 0 of both node and tree; draw and on_event rely on
    // that.
    kids.push_back(std::move(child));
    return toolkit::Node(size, std::move(kids));
  }
  void draw(const toolkit::Tree& tree, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override {
    content_->draw(tree.children[0], ctx, layout.child(0));
  }
  std::span<const std::unique_ptr<toolkit::Widget>> children() const override {
    return {&content_, 1};
  }
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override {
    if (toolkit::deliver(*content_, tree.children[0], ctx, layout.child(0), event) ==
        toolkit::EventStatus::Captured)
      return toolkit::EventStatus::Captured;
    const bool pointer = toolkit::event_as<toolkit::mouse::ButtonPressed>(event) != nullptr ||
                         toolkit::event_as<toolkit::mouse::ButtonReleased>(event) != nullptr ||
                         toolkit::event_as<toolkit::mouse::WheelScrolled>(event) != nullptr;
    if (!pointer || !ctx.cursor.is_over(layout.bounds())) return toolkit::EventStatus::Ignored;
    ctx.shell.capture_event();
    return toolkit::EventStatus::Captured;
  }

 private:
  std::unique_ptr<toolkit::Widget> content_;
};

}  // namespace

// The outer max wins over the min, so a panel larger than the window starts at 0 and runs off the
// far side. For a 200 by 100 panel in an 800 by 600 window, an anchor at (700, 560) gives x =
// min(700, 600) = 600 and y = min(568, 500) = 500.
toolkit::Point placement(toolkit::Size size, toolkit::Point anchor, toolkit::Size window) {
  const float x = std::max(0.0f, std::min(anchor.x, window.width - size.width));
  const float y = std::max(0.0f, std::min(anchor.y + 8, window.height - size.height));
  return {x, y};
}

namespace detail {

// Tries each entry at most once and returns the first selectable one, wrapping at the ends. With 4
// entries and 3 highlighted, forward tries 0, 1, 2 and then 3 again. If nothing is selectable the
// old highlight comes back unchanged, even one past the end, so callers still have to check its
// range.
std::optional<std::size_t> step(std::size_t count, std::optional<std::size_t> highlighted,
                                bool forward, const std::function<bool(std::size_t)>& selectable) {
  if (count == 0) return highlighted;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t at = 0;
    if (!highlighted) {
      at = forward ? k : count - 1 - k;
    } else {
      // h + 1, h + 2, … and last h itself (h − 1, … backwards), all modulo the count, so a
      // highlight past the end still searches onward.
      const std::size_t h = *highlighted % count;
      const std::size_t d = (k + 1) % count;
      // Adding count before subtracting d keeps the unsigned value from wrapping below zero: h =
      // 0, d = 1 and count = 4 give 3.
      at = forward ? (h + d) % count : (h + count - d) % count;
    }
    if (selectable(at)) return at;
  }
  return highlighted;
}

// The cell width is known at text_size and is rescaled to the 15 and 12 sizes item_row uses, so
// text_size must not be zero. An advance of 9 at size 15 and scale 1, with a 10-character label
// and a 6-character hint, gives 10 + 3 + 6 = 19 cells, 171 wide, and a panel of 24 + 171 + 2 =
// 197.
toolkit::Size panel_size(std::span<const Row> rows, float cell_advance, float text_size, float s) {
  const float cw = cell_advance / text_size * 15 * s;
  const float cw12 = cw * 12 / 15;
  float content = 0;
  float height = 0;
  for (const auto& row : rows) {
    height += row_height(row, s);
    if (row.separator) continue;
    std::size_t line = toolkit::count_chars(row.label);
    if (row.hint) line += 3 + toolkit::count_chars(*row.hint);
    const std::size_t second = row.second ? toolkit::count_chars(*row.second) : 0;
    content = std::max({content, cw * static_cast<float>(line), cw12 * static_cast<float>(second)});
  }
  return {24 * s + content + 2, height + 2};
}

Widget view(std::span<const Row> rows, std::optional<std::size_t> highlighted,
            toolkit::Point anchor, toolkit::Size window, const theme::ResolvedTheme& theme,
            float cell_advance, float text_size, float s, AnyMessage dismiss,
            const std::function<AnyMessage(std::size_t)>& hover) {
  const toolkit::Size size = panel_size(rows, cell_advance, text_size, s);
  const toolkit::Point at = placement(size, anchor, window);

  toolkit::Flex<AnyMessage> column(toolkit::Axis::Vertical);
  column.width(Length::fill());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].separator) {
      column.push(menu::separator_row(s, theme));
      continue;
    }
    // A highlight on a disabled row is not shown, just as Enter does nothing there.
    const bool lit = highlighted == i && rows[i].enabled;
    column.push(toolkit::Element<AnyMessage>(item_row(rows[i], i, lit, theme, s, hover)));
  }
  // A pointer area without handlers makes the whole panel opaque to the pointer: a press on
  // a separator, a disabled row or the border neither dismisses nor reaches anything.
  auto panel = std::make_unique<toolkit::MouseAreaWidget>(
      menu::detail::panel(std::move(column).into_widget(), size.width, theme, "context-menu"));
  panel->interaction = Interaction::Idle;

  auto backdrop = std::make_unique<toolkit::MouseAreaWidget>(
      toolkit::space(Length::fill(), Length::fill()).into_widget());
  backdrop->on_press = std::move(dismiss);
  backdrop->interaction = Interaction::Idle;

  auto upper = toolkit::column<AnyMessage>(
      toolkit::vertical_space(at.y),
      toolkit::row<AnyMessage>(
          toolkit::horizontal_space(at.x),
          toolkit::Element<AnyMessage>(menu::detail::unbounded(std::move(panel)))));
  // The backdrop goes in first and the panel over it, so a press beside the panel lands on the
  // backdrop and sends dismiss.
  return std::make_unique<SwallowWidget>(
      toolkit::stack<AnyMessage>(toolkit::Element<AnyMessage>(std::move(backdrop)),
                                 std::move(upper))
          .width(Length::fill())
          .height(Length::fill())
          .into_widget());
}

}  // namespace detail

}  // namespace context_menu
