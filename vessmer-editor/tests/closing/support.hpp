// Windows for the closing tests: documents with or without files, tabs and split panes that
// show them, edits that make them unsaved, and a task runner that records what a task asks
// of the loop (exiting, widget operations, the save dialog) and hands back its messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace closing_test {

using namespace editor_app;

using app_fixture::edit;
using app_fixture::open_tab;
using app_fixture::pane_ids;
using app_fixture::text_of;
using app_fixture::window;

// The closing tests' extra documents hold a line unless a test gives their text.
inline DocumentId add_document(EditorApp& app, std::optional<Path> path,
                               std::string_view text = "text\n") {
  return app_fixture::add_document(app, std::move(path), text);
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
class RecordingRunner final : public app_fixture::MessageRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override { ++operations; }
  void exit() override { ++exits; }
  void pick(const toolkit::FileDialog&, toolkit::PathsSink done) override {
    ++pickers;
    if (save_as) {
      done({*save_as});
    } else {
      done({});
    }
  }

  std::optional<Path> save_as;
  int operations = 0;
  int exits = 0;
  int pickers = 0;
};

}  // namespace closing_test
