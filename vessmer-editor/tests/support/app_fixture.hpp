// Editor windows for the headless tests: windows and documents made from in-memory text, tabs
// that show them, edits made straight on a document, short readers of the state, a task
// runner base that gathers the messages a task yields, and a private folder on disk.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/files.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace app_fixture {

using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::EditorPane;
using editor_app::PaneId;
using editor_app::Path;
using editor_app::TabId;

inline vessmer_text::TextDocument text_of(std::string_view s) {
  auto doc = vessmer_text::TextDocument::create(s);
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

inline EditorApp window(std::string_view text = "", std::optional<Path> path = std::nullopt) {
  return editor_app::new_app(text_of(text), std::move(path));
}

inline DocumentId add_document(EditorApp& app, std::optional<Path> path,
                               std::string_view text = "") {
  return editor_app::add_text_document(app, text_of(text), std::move(path));
}

// A new active tab whose one pane shows the document; the tab's id.
inline TabId open_tab(EditorApp& app, DocumentId document) {
  EditorPane pane = editor_app::new_pane_leaf(app, document, 0, 0, 40, std::nullopt);
  const PaneId id = pane.id;
  return app.tabs.push(
      editor_app::EditorTab{editor_app::PaneTree::leaf(std::move(pane)), "", id, true});
}

// An edit made straight on the document at its start, as an edit command would.
inline void edit(EditorApp& app, DocumentId id, std::string_view s = "+") {
  auto* doc = app.documents.at(id).text();
  ASSERT_TRUE(
      doc->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, s).has_value());
}

inline std::string text(const EditorApp& app, DocumentId id) {
  return app.documents.at(id).text()->text().to_string();
}

// The pane ids of the tab at `tab` (list order), in tree order.
inline std::vector<PaneId> pane_ids(const EditorApp& app, std::size_t tab) {
  std::vector<PaneId> ids;
  if (const editor_app::PaneTree* tree = app.tabs.tabs.at(tab).content.tree())
    panel::collect_leaf_ids(*tree, ids);
  return ids;
}

// The pane with the id in any tab; the test stops when there is none.
inline EditorPane& pane(EditorApp& app, PaneId id) {
  for (auto& tab : app.tabs.tabs) {
    if (editor_app::PaneTree* tree = tab.content.tree()) {
      if (EditorPane* p = panel::find_leaf(*tree, id)) return *p;
    }
  }
  ADD_FAILURE() << "no pane " << id;
  std::abort();
}

inline void run(EditorApp& app, EditorMessage m) {
  static_cast<void>(editor_app::update(app, std::move(m)));
}

inline void resize(EditorApp& app, float width, float height) {
  run(app, editor_app::message::Event{editor_app::InputEvent{
               toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{{width, height}}}}}});
}

// Plays the application loop for a task: worker jobs run at once, and the messages the task
// yields come back in order. Widget operations, exits and pickers are the test's own.
class MessageRunner : public toolkit::TaskRunner {
 public:
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }

  std::vector<EditorMessage> run(editor_app::Task task) {
    std::vector<EditorMessage> out;
    std::move(task).start(*this,
                          [&](std::any v) { out.push_back(std::any_cast<EditorMessage>(v)); });
    return out;
  }
};

// A private folder removed with everything in it at the end of the test.
class TempFolder {
 public:
  explicit TempFolder(const char* prefix) {
    auto made = platform::files::make_private_folder(prefix);
    EXPECT_TRUE(made.has_value());
    path_ = made.value_or("/nonexistent");
  }
  ~TempFolder() { static_cast<void>(platform::files::remove_tree(path_.native())); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const Path& path() const { return path_; }
  Path operator/(std::string_view name) const { return path_ / Path(std::string(name)); }

  void write(std::string_view name, std::string_view bytes) const {
    ASSERT_TRUE(platform::files::replace_file((*this / name).native(), bytes).has_value());
  }
  std::optional<std::string> read(std::string_view name) const {
    auto bytes = platform::files::read_file((*this / name).native(), 1 << 20);
    if (!bytes) return std::nullopt;
    return *bytes;
  }

 private:
  Path path_;
};

}  // namespace app_fixture
