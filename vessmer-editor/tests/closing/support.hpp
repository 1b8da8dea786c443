// Windows for the closing tests: documents with or without files, tabs and split panes that
// show them, edits that make them unsaved, and a task runner that records what a task asks
// of the loop (exiting, widget operations, the save dialog) and hands back its messages.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace closing_test {

using namespace editor_app;

inline vessmer_text::TextDocument text_of(std::string_view s) {
  auto doc = vessmer_text::TextDocument::create(s);
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

inline EditorApp window(std::string_view text = "", std::optional<Path> path = std::nullopt) {
  return new_app(text_of(text), std::move(path));
}

inline DocumentId add_document(EditorApp& app, std::optional<Path> path,
                               std::string_view text = "text\n") {
  return add_text_document(app, text_of(text), std::move(path));
}

// A new active tab whose one pane shows the document; the tab's id.
inline TabId open_tab(EditorApp& app, DocumentId document) {
  EditorPane pane = new_pane_leaf(app, document, 0, 0, 40, std::nullopt);
  const PaneId id = pane.id;
  return app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), "", id, true});
}

// Splits the active tab's focused pane; the new pane shows `document` and keeps the focus.
inline PaneId split_showing(EditorApp& app, DocumentId document) {
  static_cast<void>(run_pane_command(app, 2, true));
  auto& tab = app.tabs.active_tab_mut().content;
  std::vector<PaneId> ids;
  panel::collect_leaf_ids(*tab.tree(), ids);
  const PaneId added = ids.back();
  EditorPane* pane = panel::find_leaf(*tab.tree(), added);
  pane->document = document;
  pane->selection = *app.documents.at(document).text()->check_range(vessmer_text::CharOffset{0},
                                                                    vessmer_text::CharOffset{0});
  tab.focused = added;
  return added;
}

inline void edit(EditorApp& app, DocumentId id, std::string_view s = "+") {
  auto* doc = app.documents.at(id).text();
  ASSERT_TRUE(
      doc->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, s).has_value());
}

inline std::vector<PaneId> pane_ids(const EditorApp& app, std::size_t tab) {
  std::vector<PaneId> ids;
  if (const PaneTree* tree = app.tabs.tabs.at(tab).content.tree())
    panel::collect_leaf_ids(*tree, ids);
  return ids;
}

inline TabId tab_id(const EditorApp& app, std::size_t index) {
  return app.tabs.tabs.at(index).id;
}

template <class T>
bool request_is(const EditorApp& app) {
  return app.host_request && std::holds_alternative<T>(*app.host_request);
}

template <class T>
bool question_is(const EditorApp& app) {
  return app.pending_close && std::holds_alternative<T>(*app.pending_close);
}

// Records what a task asks of the loop; the save dialog answers with `save_as` (nothing:
// cancelled).
class RecordingRunner final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override { ++operations; }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override { ++exits; }
  void pick(const toolkit::FileDialog&, toolkit::PathsSink done) override {
    ++pickers;
    if (save_as) {
      done({*save_as});
    } else {
      done({});
    }
  }

  std::vector<EditorMessage> run(Task task) {
    std::vector<EditorMessage> out;
    std::move(task).start(*this,
                          [&](std::any v) { out.push_back(std::any_cast<EditorMessage>(v)); });
    return out;
  }

  std::optional<Path> save_as;
  int operations = 0;
  int exits = 0;
  int pickers = 0;
};

}  // namespace closing_test
