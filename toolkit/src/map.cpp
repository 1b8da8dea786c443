/*
 * Lets the content handle an event against a shell of its own, then hands what gathered there to
 * the caller's shell together with the mapper. A pop-up from the content is wrapped with the same
 * mapper.
 */
#include "toolkit/src/map.hpp"

#include "toolkit/src/element.hpp"
#include "toolkit/src/overlay.hpp"

namespace toolkit {

EventStatus MapWidget::on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) {
  // Checked before the local shell is made, so the caller's shell stays untouched.
  if (tree.passes_by(event)) return EventStatus::Ignored;
  Shell local(ctx.shell.clipboard());
  EventContext inner{local, ctx.measurer, ctx.cursor, ctx.viewport, ctx.now};
  EventStatus status = content_->on_event(tree, inner, layout, event);
  ctx.shell.merge(std::move(local), &mapper_);
  return status;
}

std::unique_ptr<Overlay> MapWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  auto o = content_->overlay(tree, layout, translation);
  return o ? map_overlay(std::move(o), mapper_) : nullptr;
}

std::unique_ptr<Widget> make_map_widget(std::unique_ptr<Widget> child, MessageMapper mapper) {
  return std::make_unique<MapWidget>(std::move(child), std::move(mapper));
}

}  // namespace toolkit
