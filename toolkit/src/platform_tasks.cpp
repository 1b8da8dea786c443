/*
 * Offers clipboard reads, file dialogs and opening through the desktop as tasks. The clipboard and
 * dialog tasks reach the host through the TaskRunner they are started with and pass their result
 * to a sink as std::any; the opening tasks call the platform layer and return an outcome that
 * carries any error text.
 */
#include "toolkit/src/platform_tasks.hpp"

#include "platform/src/open.hpp"

namespace toolkit::task {

Task<std::optional<std::string>> read_clipboard() {
  Task<std::optional<std::string>> t;
  t.push_start([](TaskRunner& r, const ValueSink& sink) {
    Clipboard* c = r.clipboard();
    // A missing clipboard gives an empty optional of the same type as a read, because
    // std::any_cast matches the stored type exactly.
    sink(std::any(c ? c->read() : std::optional<std::string>{}));
  });
  return t;
}

Task<std::vector<std::filesystem::path>> pick(FileDialog dialog) {
  Task<std::vector<std::filesystem::path>> t;
  t.push_start([dialog = std::move(dialog)](TaskRunner& r, const ValueSink& sink) {
    // The sink is captured by copy, since the reference may be gone by the time the dialog
    // answers.
    r.pick(dialog, [sink](std::vector<std::filesystem::path> paths) { sink(std::any(paths)); });
  });
  return t;
}

namespace {
Task<std::optional<std::filesystem::path>> pick_one(
    PickKind kind, std::string title, std::optional<std::filesystem::path> start,
    std::optional<std::string> proposed_name = std::nullopt) {
  return pick({kind, std::move(title), std::move(start), std::move(proposed_name)})
      .map([](std::vector<std::filesystem::path> paths) {
        // Reduces the list to its first path; an empty list becomes nullopt.
        return paths.empty() ? std::optional<std::filesystem::path>{}
                             : std::optional(std::move(paths.front()));
      });
}
}  // namespace

Task<std::optional<std::filesystem::path>> pick_file(std::string title,
                                                     std::optional<std::filesystem::path> start) {
  return pick_one(PickKind::OpenFile, std::move(title), std::move(start));
}
Task<std::vector<std::filesystem::path>> pick_files(std::string title,
                                                    std::optional<std::filesystem::path> start) {
  return pick({PickKind::OpenFiles, std::move(title), std::move(start), std::nullopt});
}
Task<std::optional<std::filesystem::path>> save_file(std::string title,
                                                     std::optional<std::filesystem::path> start,
                                                     std::optional<std::string> proposed_name) {
  return pick_one(PickKind::SaveFile, std::move(title), std::move(start), std::move(proposed_name));
}
Task<std::optional<std::filesystem::path>> pick_folder(std::string title,
                                                       std::optional<std::filesystem::path> start) {
  return pick_one(PickKind::Folder, std::move(title), std::move(start));
}

Task<OpenOutcome> open_with_system(std::filesystem::path path) {
  return Task<OpenOutcome>::perform([path = std::move(path)] {
    auto r = platform::desktop::open_with_default_program(path.string());
    // A failure is reported as data: the error is nullopt on success and the message otherwise,
    // with the path alongside to tell which request it answers.
    return OpenOutcome{path, r ? std::nullopt : std::optional(r.error().message)};
  });
}

Task<OpenUrlOutcome> open_url(std::string url) {
  return Task<OpenUrlOutcome>::perform([url = std::move(url)] {
    auto r = platform::desktop::open_url(url);
    return OpenUrlOutcome{url, r ? std::nullopt : std::optional(r.error().message)};
  });
}

}  // namespace toolkit::task
