// Shared helpers of the editor core tests: windows made from in-memory text, a loader that
// plays the part of the file access, and short readers of the state.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace editor_test {

using namespace editor_app;

using app_fixture::edit;
using app_fixture::pane;
using app_fixture::pane_ids;
using app_fixture::resize;
using app_fixture::run;
using app_fixture::text;
using app_fixture::text_of;
using app_fixture::window;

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

// Menu command ids used here.
inline constexpr std::uint8_t kNewTab = 1;
inline constexpr std::uint8_t kClosePane = 6;
inline constexpr std::uint8_t kUndo = 25;
inline constexpr std::uint8_t kRedo = 26;
inline constexpr std::uint8_t kSplitLeftRight = 43;
inline constexpr std::uint8_t kSplitTopBottom = 44;
inline constexpr std::uint8_t kNextPane = 45;

}  // namespace editor_test
