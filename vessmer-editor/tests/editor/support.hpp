// Shared helpers of the editor core tests: windows made from in-memory text, a loader that
// plays the part of the file access, and short readers of the state.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_test {

using namespace editor_app;

inline vessmer_text::TextDocument text_of(std::string_view s) {
  auto doc = vessmer_text::TextDocument::create(s);
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

inline EditorApp window(std::string_view text = "", std::optional<Path> path = std::nullopt) {
  return new_app(text_of(text), std::move(path));
}

// What loading a file will do: a Loaded document shown by the focused pane.
inline DocumentId load_into_focused_pane(EditorApp& app, std::string_view text,
                                         std::optional<Path> path) {
  const DocumentId id = add_text_document(app, text_of(text), std::move(path));
  EditorPane& pane = focused_leaf_mut(app);
  pane.document = id;
  pane.selection = *app.documents.at(id).text()->check_range(vessmer_text::CharOffset{0},
                                                             vessmer_text::CharOffset{0});
  return id;
}

inline DocumentId add_byte_document(EditorApp& app, std::string bytes,
                                    std::optional<Path> path = std::nullopt) {
  const DocumentId id = app.next_document_id++;
  EditorDocument document(ByteContent{std::move(bytes)});
  document.read_only = true;
  document.path = std::move(path);
  app.documents.emplace(id, std::move(document));
  return id;
}

// An edit made straight on the document, as an edit command would.
inline void type_into(EditorApp& app, DocumentId id, std::string_view s) {
  auto* doc = app.documents.at(id).text();
  ASSERT_TRUE(
      doc->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, s).has_value());
}

inline std::string text(const EditorApp& app, DocumentId id) {
  return app.documents.at(id).text()->text().to_string();
}

inline void run(EditorApp& app, EditorMessage m) {
  static_cast<void>(update(app, std::move(m)));
}

inline void resize(EditorApp& app, float width, float height) {
  run(app, message::Event{InputEvent{
               toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{{width, height}}}}}});
}

inline std::vector<PaneId> pane_ids(const EditorApp& app, std::size_t tab) {
  std::vector<PaneId> ids;
  if (const PaneTree* tree = app.tabs.tabs.at(tab).content.tree())
    panel::collect_leaf_ids(*tree, ids);
  return ids;
}

inline EditorPane& pane(EditorApp& app, PaneId id) {
  for (auto& tab : app.tabs.tabs) {
    if (PaneTree* tree = tab.content.tree()) {
      if (EditorPane* p = panel::find_leaf(*tree, id)) return *p;
    }
  }
  ADD_FAILURE() << "no pane " << id;
  std::abort();
}

// Menu command ids used here.
inline constexpr std::uint8_t kNewTab = 1;
inline constexpr std::uint8_t kClosePane = 6;
inline constexpr std::uint8_t kUndo = 25;
inline constexpr std::uint8_t kRedo = 26;
inline constexpr std::uint8_t kSplitLeftRight = 43;
inline constexpr std::uint8_t kSplitTopBottom = 44;
inline constexpr std::uint8_t kNextPane = 45;

}  // namespace editor_test
