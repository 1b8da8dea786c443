/*
 * Hosts the File Manager inside the workbench and translates between the two. Whatever the pane
 * sends out carries the number of the instance it came from, and apply_pane_message drops messages
 * whose number is no longer the workbench's. Events and messages run in the pane first; the
 * requests they leave for the host are then taken one by one and carried out on the workbench. The
 * pane is told its size by a calculation that repeats the window's layout by hand.
 */
#include "tollix/src/app/file_manager/fm_bridge.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/ui/scale.hpp"

namespace fm_bridge {
namespace {

using tollix_app::Task;
using tollix_app::Workbench;
using tollix_app::WorkbenchMessage;

// The real File Manager behind the pane the workbench routes to.
class EmbeddedPane final : public FileManagerPane {
 public:
  explicit EmbeddedPane(app::FileManager fm) : fm_(std::move(fm)) {}

  // An open context menu counts as a modal layer too, not only a dialog.
  [[nodiscard]] bool has_modal_layer() const override {
    return fm_.context_menu.has_value() || view::dialog_layer(fm_).has_value();
  }
  [[nodiscard]] bool busy_guard() override { return app::busy_guard(fm_); }
  [[nodiscard]] Task forward_event(const toolkit::Event& event) override {
    return wrapped(app::handle_event(fm_, event, false));
  }
  // Opens the folder on the side that is active now. A path that gives no location, such as an
  // empty one, is dropped without a status message.
  [[nodiscard]] Task navigate(NavigationRequest request) override {
    auto location = pane_location(request.location);
    if (!location) return Task::none();
    return wrapped(app::open_location(fm_, app::active_side(fm_), std::move(location->id)));
  }
  void set_theme(const theme::ResolvedTheme& theme) override { app::set_theme(fm_, theme); }
  void answer_approval(std::uint64_t request, std::optional<std::string> refusal) override {
    app::answer_approval(fm_, request, std::move(refusal));
  }
  using FileManagerPane::embedded;
  // A non-null answer is what embedded_pane takes as proof that the pane is this class, so no
  // other pane class may give one. The using declaration keeps the base's const overload visible,
  // which pane_view and pane_subscription call through their const pointers.
  [[nodiscard]] app::FileManager* embedded() override { return &fm_; }

  // The pane's task as the workbench's, tagged with the instance it ran under.
  std::uint64_t instance = 0;
  // The number is copied when the task is wrapped. A task that outlives its pane therefore still
  // reports under the old number and is dropped once the workbench's number has moved on.
  [[nodiscard]] Task wrapped(app::Task task) const {
    return std::move(task).map([instance = instance](app::FileManagerMessage m) {
      return tollix_app::wrap_file_manager_message(instance, std::move(m));
    });
  }

 private:
  app::FileManager fm_;
};

// Null both without a pane and for a pane that has no File Manager behind it; the cast is valid
// only after that test.
EmbeddedPane* embedded_pane(const Workbench& wb) {
  if (!wb.file_manager_pane || !wb.file_manager_pane->embedded()) return nullptr;
  return static_cast<EmbeddedPane*>(wb.file_manager_pane.get());
}

// Paths that merely changed arrive as plain strings without flags, so they are recorded as written
// with flags 0.
FileChangeSet change_set(const approval::FileChanges& changes) {
  FileChangeSet out;
  for (const std::string& path : changes.created) out.created.emplace_back(path);
  for (const auto& [from, to] : changes.renames) out.renamed.emplace_back(from, to);
  for (const std::string& path : changes.removed) out.removed.emplace_back(path);
  for (const std::string& path : changes.changed) out.written.push_back({path, 0});
  return out;
}

Task carry_out(Workbench& wb, app::HostRequest request) {
  return std::visit(
      [&wb](auto& r) -> Task {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, app::host_request::ChangesMade>) {
          return write_guard::finish_file_change(wb, change_set(r.changes));
        } else if constexpr (std::is_same_v<R, app::host_request::OpenInEditor>) {
          editor_app::open_file_at(*wb.editor, std::filesystem::path(r.path));
          wb.sidebar_has_keyboard = false;
          tollix_app::sync_open_documents(wb);
          return Task::none();
        } else if constexpr (std::is_same_v<R, app::host_request::ExecutePlan>) {
          execute_run_plan(wb, std::move(r.plan), std::move(r.status));
          return Task::none();
        } else if constexpr (std::is_same_v<R, app::host_request::OpenMachineSettings>) {
          request_machine_setup(wb, std::move(r.target));
          return Task::none();
        } else if constexpr (std::is_same_v<R, app::host_request::CloseCancelled>) {
          // Forgetting the transition keeps a later request from carrying out a close the user has
          // called off.
          wb.pending_transition.reset();
          return Task::none();
        } else if constexpr (std::is_same_v<R, app::host_request::ApproveFileOperation>) {
          write_guard::check_file_operation(wb, r.id, r.operation);
          return Task::none();
        } else if constexpr (std::is_same_v<R, app::host_request::FileOperationDone>) {
          return write_guard::apply_file_operation(wb, r.id, change_set(r.changes));
        } else {
          // Any request type not named above lands here and runs the pending transition, so a new
          // type needs its own branch.
          return run_pending_transition(wb);
        }
      },
      request);
}

// Rounds of requests until the pane has none left; each one's task in the order they came.
Task process_host_requests(Workbench& wb, Task first) {
  std::vector<Task> tasks;
  tasks.push_back(std::move(first));
  // The pane is looked up again each round, because carrying out a request works on the whole
  // workbench and may replace or drop it. Requests that were queued meanwhile are served in the
  // same call.
  while (EmbeddedPane* pane = embedded_pane(wb)) {
    auto request = app::next_host_request(*pane->embedded());
    if (!request) break;
    ++wb.file_manager_requests_carried;
    tasks.push_back(carry_out(wb, std::move(*request)));
  }
  return Task::batch(std::move(tasks));
}

}  // namespace

provider::ProviderResult<provider::ProviderLocation> pane_location(
    const std::filesystem::path& folder) {
  // Refused before the local provider is asked; the text reaches the status line when the pane is
  // being created.
  if (folder.empty()) {
    return provider::refuse(provider::ProviderErrorKind::InvalidInput,
                            "cannot make an empty path absolute");
  }
  return local::location_for_path(provider::ProviderId{std::string(kLocalProvider)}, folder);
}

// With the project in /w/app and home /home/u the second side shows /home/u; with home unset or
// empty both sides show /w/app.
std::filesystem::path second_folder(const std::filesystem::path& project,
                                    const std::optional<std::filesystem::path>& home) {
  return home && !home->empty() ? *home : project;
}

Task create_file_manager_pane(Workbench& wb) {
  // An existing pane is kept, so this may be called whenever a pane is wanted.
  if (wb.file_manager_pane || !wb.project) return Task::none();
  const std::filesystem::path& folder = wb.project->folder;
  auto left = pane_location(folder);
  // A failed left is copied into right, so home is not looked up in vain and the test below
  // reports the left side's error.
  auto right = left ? pane_location(second_folder(folder, config::home_dir())) : left;
  if (!left || !right) {
    const auto& error = left ? right.error() : left.error();
    tollix_app::set_status(wb, "File Manager: " + error.message, tollix_app::kError);
    return Task::none();
  }
  auto [fm, boot] = app::new_embedded(std::move(*left), std::move(*right), wb.keychain);
  app::set_theme(fm, wb.theme);
  fm.host_takes_key = workbench_takes;
  std::vector<app::Task> tasks;
  tasks.push_back(std::move(boot));
  if (wb.file_manager_session) tasks.push_back(app::restore_session(fm, *wb.file_manager_session));
  auto pane = std::make_shared<EmbeddedPane>(std::move(fm));
  // Must come before wrapped, which copies the number: with the default 0 the boot messages would
  // be dropped as another pane's.
  pane->instance = wb.file_manager_pane_id;
  Task started = pane->wrapped(app::Task::batch(std::move(tasks)));
  wb.file_manager_pane = std::move(pane);
  // Possible only now, since the pane is found through the workbench.
  update_pane_metrics(wb);
  return started;
}

// Tells only which tab is active; the sidebar may still hold the keyboard.
bool file_manager_has_focus(const Workbench& wb) {
  return editor_app::active_host_tab(*wb.editor) == std::string(tollix_app::kFileManagerKey);
}

Task open_file_manager_tab(Workbench& wb) {
  Task created = create_file_manager_pane(wb);
  // No project or a failed location leaves no pane, and then no tab is opened either.
  if (!wb.file_manager_pane) return created;
  wb.sidebar_has_keyboard = false;
  Task shown = tollix_app::lift(editor_app::open_host_tab(
      *wb.editor, std::string(tollix_app::kFileManagerKey), "File Manager"));
  // Needed again here: a pane that already existed was not measured by the creation above, and the
  // tab may have changed the layout.
  update_pane_metrics(wb);
  return Task::batch({std::move(created), std::move(shown)});
}

// With both scales 1, a 1280 by 800 window, a 240 wide sidebar and an output body of 200, the
// bottom takes 24 + 200 + 6 = 230, the pane starts at x 246, y 26 + 36.8 = 62.8, and measures 1034
// by 507.2. editor_area_view puts the strip and the command line around the pane, so a change
// there has to be matched here.
PaneRectangle pane_rectangle(const Workbench& wb) {
  const tollix_app::ChromeMetrics m = tollix_app::chrome_metrics(wb);
  const float s = m.ui_scale;
  float bottom = 0;
  if (m.bottom_bar_shown) {
    bottom = 24 * s;
    // The output takes height only while the bottom bar is shown, and its height is not scaled
    // again.
    if (m.output_visible) bottom += m.output_body_height + 6;
  }
  const float menu = 26 * s;
  const float side = m.sidebar_shown ? m.sidebar_width + 6 : 0;
  // The editor's tab strip follows the scale of the editor's own text size.
  const float u = chrome::ui_scale(wb.editor->font_size);
  const float strip = 8 * u + 28.8f * u;
  PaneRectangle r;
  r.x = side;
  r.y = menu + strip;
  r.width = std::max(0.0f, m.window_width - side);
  // The ":" line typed below the pane takes its height from the pane while it shows.
  const float command_line = wb.editor->host_command_line ? wb.editor->font_size * 1.3f : 0;
  // A window too low for its chrome gives 0, not a negative height.
  r.height = std::max(0.0f, std::max(0.0f, m.window_height - bottom - menu) - strip - command_line);
  return r;
}

void update_pane_metrics(Workbench& wb) {
  EmbeddedPane* pane = embedded_pane(wb);
  if (pane == nullptr) return;
  const PaneRectangle r = pane_rectangle(wb);
  app::FileManager& fm = *pane->embedded();
  // The pane gets the whole window's size as well as its own share of it.
  fm.window_size = {wb.window_width, wb.window_height};
  fm.layout_size = {r.width, r.height};
}

Task apply_pane_message(Workbench& wb, tollix_app::message::FileManager& m) {
  // A message tagged 3 that arrives when the workbench's pane is number 4 is ignored.
  if (m.pane != wb.file_manager_pane_id) return Task::none();
  EmbeddedPane* pane = embedded_pane(wb);
  if (pane == nullptr) return Task::none();
  Task ran = pane->wrapped(app::file_manager_update(*pane->embedded(), std::move(m.message)));
  // Drained only after the update, which is what may have queued the requests.
  return process_host_requests(wb, std::move(ran));
}

Task forward_to_pane(Workbench& wb, const toolkit::Event& event, bool captured) {
  EmbeddedPane* pane = embedded_pane(wb);
  if (pane == nullptr) {
    // A pane without a File Manager behind it handles the event itself; it is not told whether the
    // event was captured, and no requests are drained.
    return wb.file_manager_pane ? wb.file_manager_pane->forward_event(event) : Task::none();
  }
  Task ran = pane->wrapped(app::handle_event(*pane->embedded(), event, captured));
  return process_host_requests(wb, std::move(ran));
}

std::optional<PaneElements> pane_view(const Workbench& wb) {
  const EmbeddedPane* pane = embedded_pane(wb);
  if (pane == nullptr) return std::nullopt;
  view::Root root = app::view(*pane->embedded());
  const std::uint64_t instance = pane->instance;
  // Tagged like the pane's tasks, so a click on a view drawn for an earlier instance cannot act on
  // its successor.
  auto lift = [instance](toolkit::Element<app::FileManagerMessage> element) {
    return std::move(element).map([instance](app::FileManagerMessage m) {
      return tollix_app::wrap_file_manager_message(instance, std::move(m));
    });
  };
  PaneElements out{lift(std::move(root.base)), std::nullopt};
  if (root.overlay) out.overlay = lift(std::move(*root.overlay));
  return out;
}

std::optional<toolkit::Subscription<WorkbenchMessage>> pane_subscription(const Workbench& wb) {
  const EmbeddedPane* pane = embedded_pane(wb);
  if (pane == nullptr) return std::nullopt;
  const std::uint64_t instance = pane->instance;
  // The instance is part of the key: a new pane's timers start afresh.
  return app::subscription(*pane->embedded())
      .map("fm-pane-" + std::to_string(instance), [instance](app::FileManagerMessage m) {
        return tollix_app::wrap_file_manager_message(instance, std::move(m));
      });
}

void execute_run_plan(Workbench& wb, run::RunPlan plan, std::optional<std::string> label) {
  // A remote plan is handed to the run worker: it is on its way, and its report comes later.
  const bool remote = std::holds_alternative<run::Remote>(plan);
  const auto* deploy = std::get_if<run::Deploy>(&plan);
  // Copied out now, because deploy points into the plan, which is moved away below.
  std::optional<std::string> hint = deploy != nullptr ? deploy->hint : std::nullopt;
  wb.idle_ticks = 0;
  const run::RunOutcome outcome = run::execute_plan(wb.run, std::move(plan));
  // Only one text is shown, the most pressing first: a failure, then the hint, then the running
  // emulator, then the label. A deploy with a hint that finds the emulator already running shows
  // just the hint.
  if (const auto* failed = std::get_if<run::RunFailed>(&outcome)) {
    tollix_app::set_status(wb, failed->text, tollix_app::kError);
  } else if (hint) {
    // The emulator runs, but without the program: that is what the user needs to know.
    tollix_app::set_status(wb, std::move(*hint), tollix_app::kWarning);
  } else if (const auto* running = std::get_if<run::AlreadyRunning>(&outcome)) {
    tollix_app::set_status(wb,
                           "deployed " + running->deployed + " \u2014 " + running->emulator +
                               " already running; varadad notified",
                           tollix_app::kInfo);
  } else if (label) {
    tollix_app::set_status(wb, remote ? "Sending " + *label + "\u2026" : "Started " + *label,
                           tollix_app::kInfo);
  }
  // The label also decides whether the output opens: with one, the Build tab comes up even after a
  // failure; without one, the bottom panel stays as it was.
  if (!label) return;
  wb.bottom_tab = tollix_app::BottomTab::Build;
  wb.output_visible = true;
}

}  // namespace fm_bridge
