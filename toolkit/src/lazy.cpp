#include "toolkit/src/lazy.hpp"

#include "platform/src/invariant.hpp"
#include "toolkit/src/display_list.hpp"
#include "toolkit/src/operation.hpp"

namespace toolkit {

namespace {

// Where a part's drawing was last recorded: the list, its calls, and what the drawing
// depended on.
struct Drawn {
  std::uint64_t list = 0;  // 0: nowhere
  std::size_t begin = 0, end = 0;
  Rect bounds, clip, viewport;
  Vector translation;
  Color text_color;
  std::optional<Point> cursor;  // where the pointer was, for a part that may show it

  // What drawing at `layout` into `list` now depends on.
  static Drawn at(const DisplayList& list, const DrawContext& ctx, Layout layout,
                  std::optional<Point> cursor) {
    return {0,
            0,
            0,
            layout.bounds(),
            list.current_clip(),
            ctx.viewport,
            list.current_translation(),
            ctx.text_color,
            cursor};
  }
  // Copies the drawing recorded before into `list` when it depended on the same, and
  // otherwise draws it with `draw`; then notes where it now lies.
  template <class F>
  void copy_or_draw(DisplayList& list, Drawn now, const F& draw) {
    const std::size_t first = list.ops().size();
    const bool same = this->list != 0 && bounds == now.bounds && clip == now.clip &&
                      viewport == now.viewport && translation == now.translation &&
                      text_color == now.text_color && cursor == now.cursor;
    if (!same || !list.copy_from_previous(this->list, begin, end)) draw();
    now.list = list.serial();
    now.begin = first;
    now.end = list.ops().size();
    *this = now;
  }
};

// What a kept layout was made under: it holds while the limits, the layout epoch and the
// measurer stay.
struct LaidUnder {
  Limits limits;
  std::uint64_t epoch = 0;  // 0: nothing kept
  const TextMeasurer* measurer = nullptr;

  bool holds(const LayoutContext& ctx, const Limits& now) const {
    return ctx.epoch != 0 && epoch == ctx.epoch && measurer == &ctx.measurer && limits == now;
  }
  void note(const LayoutContext& ctx, const Limits& now) {
    *this = {now, ctx.epoch, &ctx.measurer};
  }
};

// The frame's recording when it is made over the frame before, which kept drawings are copied
// from; none for any other painting (a snapshot), which leaves what is kept alone.
DisplayList* recording_over_shown(const DrawContext& ctx) {
  DisplayList* list = ctx.painter.recording();
  return list != nullptr && list->has_previous() ? list : nullptr;
}

struct LazyState {
  LazyKey key;
  std::unique_ptr<Widget> content;
  // The content's last layout, and what it was made under.
  std::shared_ptr<const Node> node;  // the content's, at the part's origin
  LaidUnder laid;
  mutable Drawn drawn;
};

// Whether a part built without `drawing_kept` is plain all the same: nothing in it takes keys,
// follows the redraw, shows a pop-up or draws what the pointer or its state makes it show.
bool plain_content(const Tree& tree) {
  if (tree.children.size() != 1) return false;
  const Concerns& c = tree.children[0].below;
  return !c.keys && !c.redraws && !c.overlays && !c.shows_state;
}

// Whether every widget in a part that draws from the pointer or its state asks for a redraw
// whenever an event changes what it shows, and shows the pointer only over its own bounds.
bool asks_for_redraws(const Tree& tree) {
  return tree.children.size() == 1 && !tree.children[0].below.shows_unasked;
}

bool same_key(const LazyKey& a, const LazyKey& b) {
  return a == b || (a != nullptr && b != nullptr && *a == *b);
}

LazyState& of(Tree& tree) {
  return tree.state_as<LazyState>("lazy");
}

}  // namespace

TypeTag LazyWidget::tag() const {
  return type_tag<LazyState>();
}

std::unique_ptr<Widget> LazyWidget::built() const {
  std::unique_ptr<Widget> content = build_();
  const Sizing s = content->size();
  ZQM_INVARIANT(s.width == sizing_.width && s.height == sizing_.height,
                "a lazy part declares its content's own sizing");
  return content;
}

std::unique_ptr<StateBase> LazyWidget::state() const {
  auto state = make_state<LazyState>();
  LazyState& s = static_cast<StateOf<LazyState>&>(*state).value;
  s.key = key_;
  s.content = built();
  content_ = &s.content;
  return state;
}

std::span<const std::unique_ptr<Widget>> LazyWidget::children() const {
  ZQM_INVARIANT(content_ != nullptr, "a lazy part is matched with its state before use");
  return {content_, 1};
}

void LazyWidget::diff(Tree& tree) const {
  LazyState& s = of(tree);
  content_ = &s.content;
  if (tree.children.size() == 1 && s.key != nullptr && same_key(s.key, key_)) {
    // kept, with its state
    s.key = key_;
    return;
  }
  s.key = key_;
  s.content = built();
  s.laid = {};
  s.drawn.list = 0;
  tree.diff_children(children());
}

Node LazyWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  LazyState& s = of(tree);
  if (!s.laid.holds(ctx, limits)) {
    s.node = std::make_shared<const Node>(
        s.content->layout(tree.children[0], ctx, limits).moved_to({0, 0}));
    s.laid.note(ctx, limits);
    // A part with widget state may draw differently in its new layout (a field scrolled
    // along); a plain one draws by its key and place alone.
    if (!plain(tree)) s.drawn.list = 0;
  }
  // The kept layout is shared with the frame's tree, not copied into it.
  return Node(s.node->size(), s.node);
}

void LazyWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  // A part with widget state is copied too while no event or operation has reached it since
  // it was drawn and the pointer stands where it stood: its widgets' state and what they show
  // of the pointer are then as they were.
  // A part whose widgets ask for redraws depends on the pointer only while it is over the part.
  DisplayList* list = recording_over_shown(ctx);
  if (list == nullptr) return draw_children(children(), tree, ctx, layout);
  const LazyState& s = tree.state_as<LazyState>("lazy");
  std::optional<Point> cursor = ctx.cursor.position;
  if (plain(tree) || (cursor && asks_for_redraws(tree) && !layout.bounds().contains(*cursor)))
    cursor.reset();
  s.drawn.copy_or_draw(*list, Drawn::at(*list, ctx, layout, cursor),
                       [&] { draw_children(children(), tree, ctx, layout); });
}

bool LazyWidget::plain(const Tree& tree) const {
  return drawing_kept_ || plain_content(tree);
}

EventStatus LazyWidget::on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) {
  if (plain(tree)) {
    if (as_mouse(event) == nullptr) return EventStatus::Ignored;
  } else if (asks_for_redraws(tree)) {
    // Its widgets ask for a redraw when the event changes what they show.
    const std::uint64_t asked = ctx.shell.redraws_asked();
    const EventStatus status = Widget::on_event(tree, ctx, layout, event);
    if (ctx.shell.redraws_asked() != asked) of(tree).drawn.list = 0;
    return status;
  } else {
    of(tree).drawn.list = 0;  // its widgets may change what they show
  }
  return Widget::on_event(tree, ctx, layout, event);
}

void LazyWidget::operate(Tree& tree, Layout layout, Operation& op) {
  if (!plain(tree) && op.changes_state()) of(tree).drawn.list = 0;
  Widget::operate(tree, layout, op);
}

std::unique_ptr<Overlay> LazyWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  if (plain(tree)) return nullptr;
  return Widget::overlay(tree, layout, translation);
}

namespace {

struct KeptColumnState {
  // The parts, kept from frame to frame: each a plain lazy part.
  std::vector<std::unique_ptr<Widget>> parts;
  struct Kept {
    LazyKey key;
    // The part's last layout (its content's, shared), and what it was made under.
    Node node;
    LaidUnder laid;
    Drawn drawn;
  };
  mutable std::vector<Kept> kept;  // one for each part
};

KeptColumnState& column_of(Tree& tree) {
  return tree.state_as<KeptColumnState>("kept column");
}

std::unique_ptr<Widget> part_widget(const KeptColumnWidget::Part& part) {
  return std::make_unique<LazyWidget>(part.key, part.sizing, part.build, true);
}

}  // namespace

KeptColumnWidget::KeptColumnWidget(std::vector<Part> parts) : parts_(std::move(parts)) {
  // Like a column's: a part that fills makes the column fill, by that part's portion.
  for (const Part& p : parts_) {
    if (p.sizing.width.fills() && !sizing_.width.fills()) sizing_.width = p.sizing.width;
    if (p.sizing.height.fills() && !sizing_.height.fills()) sizing_.height = p.sizing.height;
  }
}

TypeTag KeptColumnWidget::tag() const {
  return type_tag<KeptColumnState>();
}

std::unique_ptr<StateBase> KeptColumnWidget::state() const {
  auto state = make_state<KeptColumnState>();
  KeptColumnState& s = static_cast<StateOf<KeptColumnState>&>(*state).value;
  s.parts.reserve(parts_.size());
  s.kept.reserve(parts_.size());
  for (const Part& p : parts_) {
    s.parts.push_back(part_widget(p));
    s.kept.push_back({p.key, {}, {}, {}});
  }
  kept_ = &s.parts;
  return state;
}

void KeptColumnWidget::diff(Tree& tree) const {
  KeptColumnState& s = column_of(tree);
  kept_ = &s.parts;
  const std::size_t n = parts_.size();
  if (s.parts.size() > n) {
    s.parts.resize(n);
    s.kept.resize(n);
  }
  if (tree.children.size() > n) tree.children.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Part& p = parts_[i];
    if (i < s.parts.size()) {
      KeptColumnState::Kept& k = s.kept[i];
      if (same_key(k.key, p.key)) {
        k.key = p.key;
        continue;
      }
      s.parts[i] = part_widget(p);
      k = {p.key, {}, {}, {}};
      tree.children[i].diff(*s.parts[i]);
    } else {
      s.parts.push_back(part_widget(p));
      s.kept.push_back({p.key, {}, {}, {}});
      tree.children.push_back(Tree::make(*s.parts.back()));
    }
  }
}

std::span<const std::unique_ptr<Widget>> KeptColumnWidget::children() const {
  ZQM_INVARIANT(kept_ != nullptr, "a kept column is matched with its state before use");
  return *kept_;
}

Node KeptColumnWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  KeptColumnState& s = column_of(tree);
  std::vector<FlexItem> items;
  items.reserve(parts_.size());
  for (const Part& p : parts_) items.push_back({p.sizing.height, p.sizing.width});
  FlexParams params;
  params.axis = Axis::Vertical;
  params.width = sizing_.width;
  params.height = sizing_.height;
  return flex(limits, params, items, [&](std::size_t i, const Limits& l) {
    KeptColumnState::Kept& k = s.kept[i];
    if (!k.laid.holds(ctx, l)) {
      k.node = s.parts[i]->layout(tree.children[i], ctx, l);
      k.laid.note(ctx, l);
    }
    return k.node;
  });
}

void KeptColumnWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  DisplayList* list = recording_over_shown(ctx);
  if (list == nullptr) return draw_children(children(), tree, ctx, layout);
  const auto& s = tree.state_as<KeptColumnState>("kept column");
  for (std::size_t i = 0; i < s.parts.size(); ++i) {
    const Layout part = layout.child(i);
    if (!part.bounds().intersects(ctx.viewport) && part.bounds().width > 0) continue;
    s.kept[i].drawn.copy_or_draw(*list, Drawn::at(*list, ctx, part, std::nullopt),
                                 [&] { s.parts[i]->draw(tree.children[i], ctx, part); });
  }
}

EventStatus KeptColumnWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                       const Event& event) {
  // Plain parts hear only the pointer.
  if (as_mouse(event) == nullptr) return EventStatus::Ignored;
  return Widget::on_event(tree, ctx, layout, event);
}

}  // namespace toolkit
