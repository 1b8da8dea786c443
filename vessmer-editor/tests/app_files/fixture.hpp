// Windows built from in-memory text for the rename, unsaved-work and pruning tests: extra
// documents, tabs that show them, and a private folder on disk.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/src/files.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace files_test {

using namespace editor_app;

inline vessmer_text::TextDocument text_of(std::string_view s) {
  auto doc = vessmer_text::TextDocument::create(s);
  EXPECT_TRUE(doc.has_value());
  return std::move(*doc);
}

inline EditorApp window(std::optional<Path> path = std::nullopt, std::string_view text = "") {
  return new_app(text_of(text), std::move(path));
}

inline DocumentId add_document(EditorApp& app, std::optional<Path> path,
                               std::string_view text = "") {
  return add_text_document(app, text_of(text), std::move(path));
}

// A new tab whose one pane shows the document; the tab's id.
inline TabId open_tab(EditorApp& app, DocumentId document) {
  EditorPane pane = new_pane_leaf(app, document, 0, 0, 40, std::nullopt);
  const PaneId id = pane.id;
  return app.tabs.push(EditorTab{PaneTree::leaf(std::move(pane)), "", id, true});
}

inline void edit(EditorApp& app, DocumentId id, std::string_view s) {
  auto* doc = app.documents.at(id).text();
  ASSERT_TRUE(
      doc->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, s).has_value());
}

inline std::string text(const EditorApp& app, DocumentId id) {
  return app.documents.at(id).text()->text().to_string();
}

// A private folder removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    auto made = platform::files::make_private_folder("tollix-renames-test");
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

}  // namespace files_test
