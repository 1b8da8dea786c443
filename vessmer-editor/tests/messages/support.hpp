// Windows for the message tests, and a task runner that plays the application loop: widget
// operations reach a rename field and the strip's scrollable, and pickers are answered with
// the paths a test gives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/platform_tasks.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace messages_test {

using namespace editor_app;

using app_fixture::resize;
using app_fixture::run;
using app_fixture::text_of;

// Persisting marks the settings dirty, so that tests can see whether a message persisted.
inline EditorApp window(std::string_view text = "", std::optional<Path> path = std::nullopt) {
  EditorApp app = app_fixture::window(text, std::move(path));
  app.persist_mode = 2;
  return app;
}

// A new active tab whose one pane shows a new document; the tab's id.
inline TabId open_tab(EditorApp& app, std::optional<Path> path, std::string_view text = "") {
  return app_fixture::open_tab(app, app_fixture::add_document(app, std::move(path), text));
}

// The task of the message's own arm, without the frame's follow-ups (the strip's reveal).
inline Task step(EditorApp& app, EditorMessage m) {
  return dispatch(app, std::move(m));
}

// Whether the message persisted the settings.
inline bool persists(EditorApp& app, EditorMessage m) {
  app.config_dirty = false;
  static_cast<void>(update(app, std::move(m)));
  return app.config_dirty;
}

class LoopRunner final : public app_fixture::MessageRunner {
 public:
  struct Widget final : toolkit::Focusable, toolkit::TextEditable, toolkit::ScrollTarget {
    bool focused = false;
    bool all_selected = false;
    toolkit::Vector scrolled;
    bool is_focused() const override { return focused; }
    void focus() override { focused = true; }
    void unfocus() override { focused = false; }
    void select_all() override { all_selected = focused; }  // selecting needs the focus first
    void scroll_to(toolkit::Vector at) override { scrolled = at; }
    void scroll_by(toolkit::Vector by) override { scrolled = scrolled + by; }
    toolkit::Vector offset() const override { return scrolled; }
  };

  // The widgets the editor's view would hold, by id.
  std::vector<std::pair<std::string, Widget>> widgets{{"editor-strip-rename", {}},
                                                      {"editor-tab-strip", {}}};
  std::vector<toolkit::FileDialog> dialogs;
  std::vector<std::filesystem::path> answer;  // what the user picks; empty: cancel

  Widget& widget(std::string_view id) {
    for (auto& [name, w] : widgets) {
      if (name == id) return w;
    }
    ADD_FAILURE() << "no widget " << id;
    return widgets.front().second;
  }

  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    while (op) {
      for (auto& [id, w] : widgets) {
        op->focusable(w, &id);
        op->text_editable(w, &id);
        op->scrollable(w, &id, {}, {});
      }
      auto outcome = op->finish();
      if (outcome.value) done(std::move(*outcome.value));
      op = std::move(outcome.chain);
    }
  }
  void exit() override {}
  void pick(const toolkit::FileDialog& dialog, toolkit::PathsSink done) override {
    dialogs.push_back(dialog);
    done(answer);
  }
};

}  // namespace messages_test
