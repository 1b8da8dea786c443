#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "toolkit/src/scrollable.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/hex/hex_scroll.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"

namespace app {

namespace {

constexpr std::uint8_t kHexOverlay = 6;

Task open_on(FileManager& fm, Side side) {
  const pane::Pane& p = pane_of(fm, side);
  if (!p.cursor) return {};
  const provider::ProviderEntry* row = pane::entry_by_id(p, *p.cursor);
  if (row == nullptr) return {};
  if (row->kind != provider::EntryKind::File && row->kind != provider::EntryKind::DiskImage)
    return {};
  if (!p.location.capabilities.contains(provider::LocationCapability::Read)) return {};
  // Read numbers are never reused, not even after the viewer closed, so an answer to a read
  // of an earlier opening can never pass for the current one.
  const std::uint64_t generation = fm.hex_reads++;
  fm.hex_viewer = HexViewer{.total_size = row->size,
                            .title = row->display_name,
                            .content = hex_content::Reading{},
                            .generation = generation,
                            .scroll_offset = 0};
  fm.picker_filter.reset();
  fm.mutation_dialog.reset();
  (void)run::take_run_dialog(fm);
  fm.overlay = kHexOverlay;
  return Task::batch({::hex::load_task(row->id, generation, fm.router), ::hex::scroll_to(0)});
}

void loaded(FileManager& fm, hex::Loaded& answer) {
  if (!fm.hex_viewer || answer.generation != fm.hex_viewer->generation) return;
  if (answer.result) {
    fm.hex_viewer->content =
        hex_content::Loaded{std::move(answer.result->bytes), answer.result->complete};
  } else {
    fm.hex_viewer->content = hex_content::Failed{std::move(answer.result.error())};
  }
}

void scrolled(FileManager& fm, const hex::Scrolled& report) {
  if (!fm.hex_viewer) return;
  const float overflow = report.content_height - report.viewport_height;
  fm.hex_viewer->scroll_offset = report.relative
                                     ? std::max(*report.relative * overflow, 0.0f)
                                     : std::min(report.absolute, std::max(overflow, 0.0f));
}

}  // namespace

Task hex_viewer_message(FileManager& fm, hex::HexAction& action) {
  if (const auto* open = std::get_if<hex::OpenOn>(&action)) return open_on(fm, open->side);
  if (auto* answer = std::get_if<hex::Loaded>(&action)) {
    loaded(fm, *answer);
    return {};
  }
  scrolled(fm, std::get<hex::Scrolled>(action));
  return {};
}

hex::Scrolled hex_scrolled(const toolkit::ScrollViewport& viewport) {
  return hex::Scrolled{.relative = std::nullopt,
                       .absolute = viewport.offset.y,
                       .content_height = viewport.content.height,
                       .viewport_height = viewport.bounds.height};
}

}  // namespace app

namespace hex {

app::Task scroll_to(float y) {
  return scroll_reporting_task(kScrollId, y).map([](toolkit::ScrollViewport viewport) {
    return app::FileManagerMessage(app::message::OpenHexViewer{app::hex_scrolled(viewport)});
  });
}

std::optional<app::Task> key_scroll(const app::FileManager& fm, const toolkit::Key& key) {
  if (!fm.hex_viewer) return std::nullopt;
  const auto* dump = std::get_if<app::hex_content::Loaded>(&fm.hex_viewer->content);
  const toolkit::NamedKey* named = key.as_named();
  if (dump == nullptr || named == nullptr) return std::nullopt;
  const float row = row_height(fm.text_size);
  const float page = page_height(row, area_height(fm.window_size[1]));
  const float last = greatest_offset(dump->bytes.size(), row, page);
  const float now = fm.hex_viewer->scroll_offset;
  float target = 0;
  switch (*named) {
    case toolkit::NamedKey::ArrowDown:
      target = now + row;
      break;
    case toolkit::NamedKey::ArrowUp:
      target = now - row;
      break;
    case toolkit::NamedKey::PageDown:
      target = now + page;
      break;
    case toolkit::NamedKey::PageUp:
      target = now - page;
      break;
    case toolkit::NamedKey::Home:
      target = 0;
      break;
    case toolkit::NamedKey::End:
      target = last;
      break;
    default:
      return std::nullopt;
  }
  return scroll_to(std::clamp(target, 0.0f, last));
}

}  // namespace hex
