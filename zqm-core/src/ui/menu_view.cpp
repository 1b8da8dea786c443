/*
 * Draws the menu bar and the open drop-down as widgets, from titles, rows and a MenuState passed
 * in by the caller. Nothing is stored here: presses and hovers become messages, made by Messages
 * from a position in the bar or the list. The bar and the drop-down are built by separate calls,
 * so dropdown works out where its title sits from character counts and the same measures that bar
 * and title_cell use. Those numbers must be changed together, or the panel drifts away from its
 * title.
 */
#include "zqm-core/src/ui/menu_view.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace menu {

namespace {

using detail::menu_text;
using toolkit::Alignment;
using toolkit::AnyMessage;
using toolkit::Interaction;
using toolkit::Length;
using toolkit::Padding;
using toolkit::px;
using Widget = std::unique_ptr<toolkit::Widget>;

// A title counts as active both when it has the focus and when its drop-down is open. In the
// Closed state, or with a stored index past the last title, no cell matches.
bool is_active(const MenuState& state, std::size_t index) {
  if (const auto* f = std::get_if<TitleFocused>(&state)) return f->menu == index;
  if (const auto* o = std::get_if<Open>(&state)) return o->menu == index;
  return false;
}

// Must count exactly what title_cell draws, including the space after the prefix: prefix "1" with
// title "File" is 1 + 1 + 4 = 6.
std::size_t title_chars(const detail::Title& t) {
  const std::size_t n = toolkit::count_chars(t.title);
  return t.prefix ? toolkit::count_chars(*t.prefix) + 1 + n : n;
}

// Prefix and title are separate texts because they take different colours. The text size of 15 and
// the side paddings of 9 are repeated in the arithmetic of dropdown and title_left.
Widget title_cell(const detail::Title& t, bool active, const theme::ResolvedTheme& theme, float s,
                  AnyMessage pressed, AnyMessage hovered) {
  toolkit::Flex<AnyMessage> label(toolkit::Axis::Horizontal);
  label.align(Alignment::Center);
  if (t.prefix) {
    label.push(
        menu_text(std::string(*t.prefix) + " ", 15 * s, active ? theme.accent : theme.muted));
  }
  label.push(menu_text(t.title, 15 * s, active ? theme.fg : theme.muted));
  auto cell = toolkit::container(std::move(label))
                  .height(px(26 * s))
                  .padding(Padding{0, 9 * s, 0, 9 * s})
                  .center_y()
                  .style(view_styles::menu_title(theme.accent, theme.surface, active));
  auto area = std::make_unique<toolkit::MouseAreaWidget>(std::move(cell).into_widget());
  area->on_press = std::move(pressed);
  area->on_enter = std::move(hovered);
  area->interaction = Interaction::Pointer;
  return area;
}

// `index` is the row's position with separators counted, the same numbering that the highlight
// uses.
Widget item_row(const detail::Row& row, std::size_t index, bool highlighted,
                const theme::ResolvedTheme& theme, float s, const detail::Messages& messages) {
  const theme::Color dim = view_styles::with_alpha(theme.muted, 0.4f);
  toolkit::Flex<AnyMessage> line(toolkit::Axis::Horizontal);
  line.align(Alignment::Center).width(Length::fill());
  line.push(menu_text(row.label, 15 * s, row.enabled ? theme.fg : dim));
  // Takes up the free width, which puts the hint at the right edge.
  line.push(toolkit::horizontal_space());
  if (row.hint) line.push(menu_text(*row.hint, 15 * s, row.enabled ? theme.muted : dim));
  auto box = toolkit::container(std::move(line))
                 .width(Length::fill())
                 .height(px(24 * s))
                 .padding(Padding{0, 12 * s, 0, 12 * s})
                 .center_y()
                 .style(view_styles::menu_item(theme.accent, highlighted));
  // A disabled row gets no mouse area: it sends no hover, and a press on it is left to the
  // backdrop of dropdown, which closes the menu.
  if (!row.enabled) return std::move(box).into_widget();
  auto area = std::make_unique<toolkit::MouseAreaWidget>(std::move(box).into_widget());
  area->on_press = row.message;
  area->on_enter = messages.item_hovered(index);
  area->interaction = Interaction::Pointer;
  return area;
}

// The left edge of menu `index`'s title cell: the bar's padding, then per cell before it
// its text, its two paddings and the gap.
float title_left(std::span<const detail::Title> titles, std::size_t index, float cw, float scale) {
  // With a scale of 1, a character width of 9 and two four-letter titles in front, the result is 6
  // + 2 * (36 + 18 + 2) = 118. The 18 is both side paddings of title_cell, the 2 is the spacing of
  // bar. An index past the end stops at the last title.
  float x = 6 * scale;
  for (std::size_t k = 0; k < index && k < titles.size(); ++k)
    x += static_cast<float>(title_chars(titles[k])) * cw + 18 * scale + 2 * scale;
  return x;
}

// Lays out its one child without limits and takes on the child's size, so a panel near the right
// edge of the window keeps its full width instead of being squeezed into the space left over.
class UnboundedWidget final : public toolkit::Widget {
 public:
  explicit UnboundedWidget(std::unique_ptr<toolkit::Widget> content)
      : content_(std::move(content)) {}
  const char* name() const override { return "unbounded"; }
  toolkit::Sizing size() const override { return {}; }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits&) override {
    // The limits of the parent are ignored on purpose. Index 0 here and in draw relies on
    // children() listing exactly one widget.
    toolkit::Node child = content_->layout(tree.children[0], ctx, toolkit::Limits::none());
    const toolkit::Size size = child.size();
    std::vector<toolkit::Node> kids;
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

 private:
  std::unique_ptr<toolkit::Widget> content_;
};

}  // namespace

// Carries no message type, since a separator reacts to nothing. Its height of 7 is independent of
// the 24 of an item row, and the line itself stays 1 thick at every scale.
toolkit::Element<toolkit::Never> separator_row(float scale, const theme::ResolvedTheme& theme) {
  auto rule =
      toolkit::horizontal_rule(1).color(view_styles::at_alpha(theme.boundary_neutral, 0.35f));
  return toolkit::Element<toolkit::Never>(toolkit::container(std::move(rule))
                                              .width(Length::fill())
                                              .height(px(7 * scale))
                                              .padding(Padding{0, 6 * scale, 0, 6 * scale})
                                              .center_y()
                                              .into_widget());
}

namespace detail {

// The fixed-width font is what lets dropdown compute widths as characters times advance, and
// no_wrap keeps each label on its single line.
toolkit::Text menu_text(std::string_view content, float size, theme::Color color) {
  return toolkit::text(std::string(content))
      .font(toolkit::Font::monospace())
      .size(size)
      .line_height(1.3f)
      .no_wrap()
      .color(theme::to_toolkit(color));
}

Widget unbounded(Widget content) {
  return std::make_unique<UnboundedWidget>(std::move(content));
}

// The width has to be a fixed one: the rows inside ask to fill, and unbounded passes down no limit
// for them to fill.
Widget panel(Widget rows, float width, const theme::ResolvedTheme& theme,
             std::optional<toolkit::WidgetId> id) {
  auto box = std::make_unique<toolkit::ContainerWidget>(std::move(rows));
  box->id = std::move(id);
  box->width = px(width);
  box->padding = Padding::all(1);
  box->style = view_styles::open_menu(theme);
  return box;
}

Widget bar(std::span<const Title> titles, const MenuState& state, const theme::ResolvedTheme& theme,
           float s, Widget trailing, const Messages& messages) {
  toolkit::Flex<AnyMessage> cells(toolkit::Axis::Horizontal);
  cells.spacing(2 * s)
      .padding(Padding{0, 6 * s, 0, 6 * s})
      .align(Alignment::Center)
      .width(Length::fill())
      .height(Length::fill());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    cells.push(toolkit::Element<AnyMessage>(title_cell(titles[i], is_active(state, i), theme, s,
                                                       messages.title_pressed(i),
                                                       messages.title_hovered(i))));
  }
  // A null trailing widget leaves the rest of the bar empty; otherwise the space pushes it to the
  // right end.
  if (trailing) {
    cells.push(toolkit::horizontal_space());
    cells.push(toolkit::Element<AnyMessage>(std::move(trailing)));
  }
  return toolkit::container(std::move(cells))
      .width(Length::fill())
      .height(px(26 * s))
      .background(theme::to_toolkit(theme.surface))
      .into_widget();
}

Widget dropdown(std::span<const Title> titles, std::size_t menu,
                std::optional<std::size_t> highlighted, std::span<const Row> rows,
                const theme::ResolvedTheme& theme, float cell_advance, float text_size, float s,
                const Messages& messages) {
  // cell_advance belongs to text_size, so it is scaled to the menu's own size of 15 * s. An
  // advance of 8.4 at size 14 becomes 9 at s = 1. text_size must not be zero.
  const float cw = cell_advance * 15 * s / text_size;
  std::size_t largest = 0;
  for (const auto& row : rows) {
    if (row.separator) continue;
    // The 3 keeps a gap between label and hint, and is added for rows without a hint as well.
    // "Open" with "Ctrl+O" counts 4 + 3 + 6 = 13.
    const std::size_t n =
        toolkit::count_chars(row.label) + 3 + (row.hint ? toolkit::count_chars(*row.hint) : 0);
    largest = std::max(largest, n);
  }
  // The 24 is the two side paddings of item_row. For 13 characters of width 9 at s = 1, the panel
  // is 13 * 9 + 24 = 141 wide. With nothing but separators, only the 24 * s remains.
  const float width = static_cast<float>(largest) * cw + 24 * s;

  toolkit::Flex<AnyMessage> column(toolkit::Axis::Vertical);
  column.width(Length::fill());
  for (std::size_t j = 0; j < rows.size(); ++j) {
    if (rows[j].separator) {
      column.push(separator_row(s, theme));
      continue;
    }
    // An empty highlight equals no index, and a disabled row stays unlit even when the state
    // points at it.
    const bool lit = highlighted == j && rows[j].enabled;
    column.push(toolkit::Element<AnyMessage>(item_row(rows[j], j, lit, theme, s, messages)));
  }
  const float x = title_left(titles, menu, cw, s);

  // Below the bar, a press that no enabled item takes closes the menu. Both layers leave the
  // bar's strip empty, so the titles beneath stay live.
  auto backdrop = std::make_unique<toolkit::MouseAreaWidget>(
      toolkit::space(Length::fill(), Length::fill()).into_widget());
  // The empty index is the form that press_title takes as a request to close.
  backdrop->on_press = messages.title_pressed(std::nullopt);
  backdrop->interaction = Interaction::Idle;
  // The empty strip here and the one in the upper layer must both match the bar's height of 26 *
  // s; a taller one would leave a band below the bar where a press does not close the menu.
  auto lower = toolkit::column<AnyMessage>(toolkit::space(Length::fill(), px(26 * s)),
                                           toolkit::Element<AnyMessage>(std::move(backdrop)))
                   .width(Length::fill())
                   .height(Length::fill());
  auto upper = toolkit::column<AnyMessage>(
      toolkit::vertical_space(26 * s),
      toolkit::row<AnyMessage>(
          toolkit::horizontal_space(x),
          toolkit::Element<AnyMessage>(
              unbounded(panel(std::move(column).into_widget(), width, theme, "menu-dropdown")))));
  return toolkit::stack<AnyMessage>(std::move(lower), std::move(upper))
      .width(Length::fill())
      .height(Length::fill())
      .into_widget();
}

}  // namespace detail

}  // namespace menu
