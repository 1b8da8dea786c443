// Tasks that ask the platform for something: the clipboard, file and folder pickers,
// opening a file or folder with the system. Pickers never block the loop: the host shows
// them and the task yields exactly one value when the user answers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/task.hpp"

namespace toolkit {

enum class PickKind : std::uint8_t { OpenFile, OpenFiles, SaveFile, Folder };

struct FileDialog {
  PickKind kind = PickKind::OpenFile;
  std::string title;
  std::optional<std::filesystem::path> start_folder;
  std::optional<std::string> proposed_name;  // the file name a save dialog starts with
};

// What opening with the system gave: no error, or its one-line text.
struct OpenOutcome {
  std::filesystem::path path;
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

// What opening a web or mail address gave: no error, or its one-line text.
struct OpenUrlOutcome {
  std::string url;
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

namespace task {

// The clipboard's text, or nothing when it holds none or the host has no clipboard.
Task<std::optional<std::string>> read_clipboard();

template <class M>
Task<M> write_clipboard(std::string text) {
  Task<M> t;
  t.push_start([text = std::move(text)](TaskRunner& r, const ValueSink&) {
    if (Clipboard* c = r.clipboard()) c->write(text);
  });
  return t;
}

// The chosen paths; empty when the user cancels. One value per started task.
Task<std::vector<std::filesystem::path>> pick(FileDialog dialog);
Task<std::optional<std::filesystem::path>> pick_file(
    std::string title, std::optional<std::filesystem::path> start_folder = std::nullopt);
Task<std::vector<std::filesystem::path>> pick_files(
    std::string title, std::optional<std::filesystem::path> start_folder = std::nullopt);
Task<std::optional<std::filesystem::path>> save_file(
    std::string title, std::optional<std::filesystem::path> start_folder = std::nullopt,
    std::optional<std::string> proposed_name = std::nullopt);
Task<std::optional<std::filesystem::path>> pick_folder(
    std::string title, std::optional<std::filesystem::path> start_folder = std::nullopt);

// Opens an absolute path with the desktop's default program, on a worker.
Task<OpenOutcome> open_with_system(std::filesystem::path path);
// Opens an http:, https: or mailto: address with the desktop's handler, on a worker;
// anything else comes back refused.
Task<OpenUrlOutcome> open_url(std::string url);

}  // namespace task

}  // namespace toolkit
