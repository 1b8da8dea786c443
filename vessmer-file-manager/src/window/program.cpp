/*
 * Runs the File Manager as the whole content of a window and plays the host for it. boot gathers
 * the config, the providers and a start place for each side; after that each message goes through
 * update, which hands it to the app and then answers the host requests that are waiting. view and
 * subscription wrap the app's elements and messages in this window's Message type, as lift does
 * for its tasks.
 */
#include "vessmer-file-manager/src/window/program.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/config.hpp"

namespace fm_window {
namespace {

Task lift(app::Task task) {
  return std::move(task).map([](app::FileManagerMessage m) { return Message{std::move(m)}; });
}

// Where a side starts, and why the folder given could not be shown there.
struct Start {
  provider::ProviderLocation location;
  std::optional<std::string> notice;
};

// The folder given, else the place the side showed last, else the home folder, else the root.
Start start_location(router::ProviderRouter& router, const std::optional<std::string>& folder,
                     const std::optional<config::Place>& last) {
  // The first candidate the router accepts wins. A refusal of the folder given is kept and joined
  // to the place shown: with /gone refused as "not found" and /srv shown next, the notice reads
  // "Could not open '/gone': not found. Showing '/srv' instead." Refusals of the other candidates
  // are passed over in silence.
  std::vector<provider::LocationId> tried;
  if (folder) {
    std::error_code ignored;
    // This form reports failure with an empty path and the error code; the folder is then tried as
    // it was typed.
    const std::filesystem::path absolute = std::filesystem::absolute(*folder, ignored);
    tried.push_back(
        {provider::ProviderId{"local"}, absolute.empty() ? *folder : absolute.string()});
  }
  if (last) tried.push_back({provider::ProviderId{last->provider}, last->path});
  if (auto home = config::home_dir())
    tried.push_back({provider::ProviderId{"local"}, home->string()});
  tried.push_back({provider::ProviderId{"local"}, "/"});
  std::optional<std::string> refusal;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    auto location = router.location(tried[i]);
    if (location) {
      if (!refusal) return {std::move(*location), std::nullopt};
      // Copied and not moved, because the notice beside it still reads location->display and
      // braces initialise from left to right.
      return {*location, *refusal + " Showing '" + location->display + "' instead."};
    }
    if (i == 0 && folder) {
      const std::string& why = location.error().message;
      refusal = "Could not open '" + provider::display_text(*folder) + "': " + why +
                (why.ends_with('.') ? "" : ".");
    }
  }
  // Not even the root could be opened. The side still gets a location carrying the root's id, with
  // the refusal if a folder was given.
  provider::ProviderLocation unreadable;
  unreadable.id = tried.back();
  return {std::move(unreadable), refusal};
}

// With /srv/data shown, /srv/data/a/b counts but /srv/database/x does not: the character after the
// shared prefix must be a slash. A folder that ends in a slash, such as the root, already brings
// its own.
bool touches(const std::string& folder, const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent == folder || path == folder ||
         (parent.size() > folder.size() && parent.starts_with(folder) &&
          (folder.ends_with('/') || parent[folder.size()] == '/'));
}

struct Answer {
  app::FileManager& fm;
  std::vector<Task>& tasks;

  void refresh(const approval::FileChanges& changes) {
    // Each side is checked by itself, since both can show the same folder.
    for (app::Side side : {app::Side::Left, app::Side::Right}) {
      if (shows_change(fm, side, changes)) tasks.push_back(lift(app::refresh_side(fm, side)));
    }
  }
  void operator()(app::host_request::ChangesMade& r) { refresh(r.changes); }
  void operator()(app::host_request::OpenInEditor& r) {
    // No editor shares this window: the file goes to the application the desktop opens it with.
    std::string name = std::filesystem::path(r.path).filename().string();
    tasks.push_back(
        lift(context::open_with_default_app_task(r.path, std::move(name), fm.run.opener_command)));
  }
  void operator()(app::host_request::ExecutePlan&) {
    // A File Manager with its own window runs its plans itself and never hands one out.
  }
  void operator()(app::host_request::OpenMachineSettings&) {
    // The machines this File Manager reaches are set up in its own connections.
    tasks.push_back(lift(app::file_manager_update(
        fm, app::message::OpenConnections{fm.active_right ? app::Side::Right : app::Side::Left})));
  }
  void operator()(app::host_request::CloseCancelled&) {}
  void operator()(app::host_request::ApproveFileOperation& r) {
    // Only a pane of the workbench has writers of its own to weigh against: go ahead.
    app::answer_approval(fm, r.id, std::nullopt);
  }
  void operator()(app::host_request::FileOperationDone& r) { refresh(r.changes); }
  void operator()(app::host_request::Close&) { tasks.push_back(toolkit::task::exit<Message>()); }
};

}  // namespace

StartFolders start_folders(const std::vector<std::string>& arguments) {
  StartFolders folders;
  if (!arguments.empty()) folders.left = arguments[0];
  if (arguments.size() > 1) folders.right = arguments[1];
  return folders;
}

std::pair<State, Task> boot(const StartFolders& folders) {
  app::BootInputs inputs;
  inputs.config_path = config::config_file_path(app::kAppName);
  inputs.setup_path = setup_store::default_path();
  inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
  if (inputs.config_path) {
    // Loading comes before the start places, which read last_left and last_right from the config.
    // A read error is passed on beside the config that came back.
    config::Loaded loaded = config::load(*inputs.config_path);
    inputs.config = std::move(loaded.config);
    inputs.config_read_error = std::move(loaded.error);
  }
  Start left = start_location(*inputs.router, folders.left, inputs.config.last_left);
  // A right folder given shuts out last_right, so after a refusal the search goes on with the home
  // folder. With just a left folder, both sides try that one first.
  Start right = start_location(*inputs.router, folders.right ? folders.right : folders.left,
                               folders.right ? std::nullopt : inputs.config.last_right);
  inputs.left = std::move(left.location);
  inputs.right = std::move(right.location);
  inputs.surface = app::SurfaceKind::OwnWindow;
  auto [fm, task] = app::file_manager_boot(std::move(inputs));
  if (left.notice) app::push_notice(fm, std::move(*left.notice), 2);
  // Without a right folder of its own the right side tried the left one: told once.
  if (right.notice && folders.right) app::push_notice(fm, std::move(*right.notice), 2);
  // Both sizes start out equal, as update compares them when it decides whether the view is kept.
  fm.layout_size = {kWindowSize.width, kWindowSize.height};
  fm.window_size = fm.layout_size;
  return {State{std::move(fm)}, lift(std::move(task))};
}

bool shows_change(const app::FileManager& fm, app::Side side, const approval::FileChanges& c) {
  const provider::LocationId& shown = app::pane_of(fm, side).location.id;
  // The report is matched against host paths, so a side on another provider is left alone even if
  // its path reads the same.
  if (shown.provider.text != "local") return false;
  const std::string& folder = shown.opaque;
  auto hit = [&](const std::string& path) { return touches(folder, path); };
  for (const std::string& p : c.created)
    if (hit(p)) return true;
  for (const std::string& p : c.removed)
    if (hit(p)) return true;
  for (const std::string& p : c.changed)
    if (hit(p)) return true;
  // Either end counts: an entry may leave the shown folder or arrive in it.
  for (const auto& [from, to] : c.renames)
    if (hit(from) || hit(to)) return true;
  return false;
}

Task answer_host_requests(app::FileManager& fm) {
  // The queue is read again after each answer, so a request raised while answering another is
  // taken in the same pass.
  std::vector<Task> tasks;
  while (auto request = app::next_host_request(fm)) std::visit(Answer{fm, tasks}, *request);
  return Task::batch(std::move(tasks));
}

Task update(State& state, Message message) {
  app::FileManager& fm = state.fm;
  Task task;
  state.view_kept = false;
  if (auto* input = std::get_if<Input>(&message)) {
    const auto* released = toolkit::event_as<toolkit::mouse::ButtonReleased>(input->event);
    // Judged before handle_event, which may end the column drag or change the window size and so
    // hide what this release did.
    state.view_kept = released != nullptr && released->button == toolkit::MouseButton::Left &&
                      fm.column_drag == app::kNoColumnDrag && fm.window_size == fm.layout_size;
    task = lift(app::handle_event(fm, input->event, input->captured));
    // The File Manager's area is the whole window.
    fm.layout_size = fm.window_size;
  } else {
    task =
        lift(app::file_manager_update(fm, std::move(std::get<app::FileManagerMessage>(message))));
  }
  // Host requests come after the message is handled, so those it raised are answered in this
  // update and do not wait for another.
  std::vector<Task> tasks;
  tasks.push_back(std::move(task));
  tasks.push_back(answer_host_requests(fm));
  return Task::batch(std::move(tasks));
}

bool view_kept(State& state) {
  return std::exchange(state.view_kept, false);
}

toolkit::Element<Message> view(const State& state) {
  view::Root root = app::view(state.fm);
  auto layers = toolkit::stack<app::FileManagerMessage>().push(std::move(root.base));
  if (root.overlay) layers = std::move(layers).push(std::move(*root.overlay));
  return toolkit::Element<app::FileManagerMessage>(std::move(layers))
      .map([](app::FileManagerMessage m) { return Message{std::move(m)}; });
}

toolkit::Subscription<Message> subscription(const State& state) {
  using namespace toolkit;
  std::vector<Subscription<Message>> wanted;
  // Every event but the frame's own redraw, which would only ask for another.
  wanted.push_back(subscription::listen_with(
      "fm-window-input", [](const Event& event, EventStatus status) -> std::optional<Message> {
        if (event_as<window::RedrawRequested>(event)) return std::nullopt;
        // Events a widget took are passed on too, marked as captured, so the app can tell them
        // apart.
        return Message{Input{event, status == EventStatus::Captured}};
      }));
  wanted.push_back(app::subscription(state.fm).map(
      [](app::FileManagerMessage m) { return Message{std::move(m)}; }));
  return Subscription<Message>::batch(std::move(wanted));
}

}  // namespace fm_window
