/*
 * Builds the band with the notices log and the transfer queue. notices_panel either builds it at
 * once or wraps the building in a lazy element under a key, and notices_panel_built puts the
 * header above a scroll area filled by notice_rows or queue_rows, as fm.notices_tab says. The
 * queue rows come from a snapshot of the queue, followed by the question of a job that waits for
 * an answer. Clicks and edits leave as messages; the state is only read here.
 */
#include "vessmer-file-manager/src/views/notices_panel.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/views/kept_key.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {
namespace {

namespace m = app::message;

struct LevelLook {
  const char* marker;
  Color color;
};
// Level 0 gets a blank marker instead of none, so its row has the same two labels as the others.
// Levels above 2 look like 2.
LevelLook level_look(const ResolvedTheme& th, std::uint8_t level) {
  if (level == 1) return {"!", th.attention};
  if (level >= 2) return {"✕", th.danger};
  return {" ", th.fg};
}

// States 0 to 3 are jobs still in the queue's hands and the rest have ended; queue_rows draws the
// same line to choose between a Cancel button and "Clear finished". A number not listed reads as
// "Failed".
std::string job_status_text(const queue::QueueRow& row) {
  switch (row.state) {
    case 0:
      return "Waiting";
    case 1:
      return "Running · " + transfer_size_text(row.bytes);
    case 2:
      return "Waiting for conflict choice";
    case 3:
      return "Cancelling…";
    case 4:
      return "Completed";
    case 5:
      return "Cancelled";
    default:
      return "Failed";
  }
}

// The numbers given to panel_tab are the values of fm.notices_tab: 0 shows the notices and 1 the
// queue.
Element panel_header(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  auto arrow = toolkit::mouse_area<Message>(
                   Element(label(fm.notices_hidden ? "▸" : "▾", fm.text_size - 1, th.muted)))
                   .on_press(m::ToggleNoticesPanel{})
                   .interaction(toolkit::Interaction::Pointer);
  auto row = toolkit::row<Message>()
                 .spacing(8)
                 .align(toolkit::Alignment::Center)
                 .push(std::move(arrow))
                 .push(panel_tab(fm, "Notices", 0))
                 .push(panel_tab(fm, "Queue", 1));
  return toolkit::container(std::move(row))
      .width(toolkit::Length::fill())
      .padding(toolkit::Padding{4, 8, 4, 8})
      .background(theme::to_toolkit(th.surface));
}

// Takes the column with its spacing and padding already set, appends one row per notice in stored
// order and gives it back.
toolkit::Column<Message> notice_rows(const app::FileManager& fm, toolkit::Column<Message> body) {
  const float f = fm.text_size;
  if (fm.notices.empty())
    return std::move(body).push(label("Nothing to report yet.", f - 1, fm.theme.muted));
  for (const auto& notice : fm.notices) {
    const LevelLook look = level_look(fm.theme, notice.level);
    body = std::move(body).push(toolkit::row<Message>()
                                    .spacing(8)
                                    .push(label(look.marker, f - 1, look.color))
                                    .push(label(notice.text, f - 1, look.color)));
  }
  return body;
}

// Offers the ways to settle a name clash. Skip, Rename and Cancel are there in every case, Replace
// only where the question allows it.
Element conflict_question(const app::FileManager& fm, const queue::ConflictQuestion& q) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const float s = ui_scale(fm);
  auto column = toolkit::column<Message>().spacing(4).push(
      label("'" + q.incoming_name + "' already exists in '" + q.destination_name + "'.", f - 1,
            th.danger));
  // Tells why the Replace button is absent and what to do instead.
  if (!q.replace_offered)
    column =
        std::move(column).push(label("Nothing is overwritten on a retro target. To replace "
                                     "it, delete the existing item first, then copy again.",
                                     f - 2, th.muted));
  // Return and the "Rename incoming" button share this message. It carries the name as it stood
  // when the row was built, so the row must be built again after an edit; the open queue tab is
  // not kept by a key, which allows that.
  const Message rename = m::AnswerConflict{queue::Rename{fm.conflict_name_input}};
  auto answers = toolkit::row<Message>().spacing(8).align(toolkit::Alignment::Center);
  if (q.replace_offered)
    answers = std::move(answers).push(
        text_button("Replace", th.danger, s).on_press(m::AnswerConflict{queue::Replace{}}));
  answers =
      std::move(answers)
          .push(text_button("Skip", th.accent, s).on_press(m::AnswerConflict{queue::Skip{}}))
          .push(
              toolkit::text_input<Message>("New name for the incoming copy", fm.conflict_name_input)
                  .id("fm-conflict-name")
                  .size(f - 1)
                  .style(view_styles::input_style(th.surface_2, th.accent, th.fg))
                  .on_input([](std::string text) {
                    return Message(m::ConflictNameChanged{std::move(text)});
                  })
                  .on_submit(rename))
          .push(text_button("Rename incoming", th.accent, s).on_press(rename))
          .push(text_button("Cancel", th.muted, s).on_press(m::AnswerConflict{queue::Cancel{}}));
  return std::move(column).push(std::move(answers));
}

toolkit::Column<Message> queue_rows(const app::FileManager& fm, toolkit::Column<Message> body) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const float s = ui_scale(fm);
  // Without a queue the list is empty, which leads to the same text as a queue without jobs.
  const std::vector<queue::QueueRow> rows =
      fm.queue ? queue::snapshot(*fm.queue) : std::vector<queue::QueueRow>{};
  // This return also guards the end of the function: rows can be non-empty only if fm.queue is
  // set, so *fm.queue can be dereferenced there.
  if (rows.empty()) return std::move(body).push(label("No queued operations.", f - 1, th.muted));
  bool any_finished = false;
  for (const auto& job : rows) {
    auto row = toolkit::row<Message>()
                   .spacing(10)
                   .align(toolkit::Alignment::Center)
                   .push(label(job.title, f - 1, th.fg))
                   .push(toolkit::horizontal_space())
                   .push(label(job_status_text(job), f - 2, th.muted));
    // A job waiting for a conflict choice (2) or already cancelling (3) still has its Cancel
    // button.
    if (job.state <= 3) {
      row =
          std::move(row).push(text_button("Cancel", th.danger, s).on_press(m::CancelJob{job.job}));
    } else {
      any_finished = true;
    }
    body = std::move(body).push(std::move(row));
  }
  // One button under all the jobs, present once at least one has ended.
  if (any_finished)
    body = std::move(body).push(
        text_button("Clear finished", th.muted, s).on_press(m::ClearFinishedJobs{}));
  // Two tests before the double dereference: the pointer itself may be null, and what it points to
  // may hold no question.
  if (const auto* question = queue::pending_question(*fm.queue); question && *question)
    body = std::move(body).push(conflict_question(fm, **question));
  return body;
}

}  // namespace

// Defined outside the unnamed namespace because the header offers it to other views. The unit is
// picked before rounding, so 1048575 bytes give "1024.0 KiB".
std::string transfer_size_text(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    // The cast makes the argument fit %llu also where std::uint64_t is unsigned long.
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1048576) {
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576);
  }
  return text;
}

namespace {

Element notices_panel_built(const app::FileManager& fm) {
  if (fm.notices_hidden) return panel_header(fm);
  const ResolvedTheme& th = fm.theme;
  auto body = toolkit::column<Message>().spacing(4).padding(toolkit::Padding{6, 12, 6, 12});
  // The column is moved into just one of the two calls, as only the chosen branch is evaluated.
  body = fm.notices_tab == 0 ? notice_rows(fm, std::move(body)) : queue_rows(fm, std::move(body));
  // The height is fixed at 132 times the scale, so a long log scrolls inside the band instead of
  // taking room from the panes.
  auto scroll = toolkit::scrollable(std::move(body))
                    .id(toolkit::WidgetId(app::kNoticesScrollId))
                    .width(toolkit::Length::fill())
                    .height(toolkit::px(132 * ui_scale(fm)))
                    .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
                    .style([fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
                      return view_styles::scroll_bar(fg, accent, 0.3f, status);
                    });
  auto box = toolkit::container(std::move(scroll))
                 .width(toolkit::Length::fill())
                 .background(theme::to_toolkit(th.surface_2));
  return toolkit::column<Message>().push(panel_header(fm)).push(std::move(box));
}

}  // namespace

// Kept with its layout and its scroll while what it shows stays: the theme, the text size,
// whether it is folded and, unfolded on the notices tab, each notice's level and text.
// The queue's rows follow running transfers and are built each time.
Element notices_panel(const app::FileManager& fm) {
  // Only the unfolded queue tab skips the key: folded, the band is its header alone, whichever tab
  // is chosen.
  if (!fm.notices_hidden && fm.notices_tab != 0) return notices_panel_built(fm);
  std::string key;
  put_colours(key, fm.theme);
  put(key, fm.text_size);
  put(key, fm.notices_hidden);
  // Folded, the notices are not drawn and stay out of the key, so a new one does not make the
  // header be built again.
  if (!fm.notices_hidden) {
    for (const notice::Notice& n : fm.notices) {
      put(key, n.level);
      // The length goes in before the bytes, so the end of one text cannot be taken for the start
      // of the next notice.
      put_text(key, n.text);
    }
  }
  // The height follows the content because the folded and unfolded bands differ in height.
  const toolkit::Sizing sizing{toolkit::Length::fill(), toolkit::Length::shrink()};
  // The builder holds fm by reference, so the state must still be there when the lazy element
  // calls it.
  return toolkit::lazy<Message>(std::move(key), sizing, [&fm] { return notices_panel_built(fm); });
}

}  // namespace view
