// What the host reads of a window: the focused document's outline with its cache, and the
// unsaved documents behind its quit guard.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace host_info_test {

using namespace files_test;
using vessmer_text::outline::OutlineKind;

std::optional<std::string_view> reason(const DocumentOutline& outline) {
  const auto* none = std::get_if<DocumentOutline::Unavailable>(&outline.value);
  if (none == nullptr) return std::nullopt;
  return none->language;
}

// Asks until the worker's outline is in, as the host's ticks do, with no pause to wait for.
DocumentOutline settled(const EditorApp& app) {
  if (!app.outline_cache) app.outline_cache = std::make_shared<OutlineCache>();
  app.outline_cache->pause = {};
  DocumentOutline outline = focused_document_info(app);
  for (int i = 0; i < 20000 && outline_pending(app); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    outline = focused_document_info(app);
  }
  EXPECT_FALSE(outline_pending(app));
  return outline;
}

TEST(FocusedDocumentInfo, ReasonsAndBuilders) {
  const struct {
    const char* what;
    const char* path;      // nullptr: no file
    const char* language;  // a registry id, or nullptr
    bool rendered;
    const char* text;
    std::optional<std::string_view> reason;  // none: items of `kind`
    OutlineKind kind;
  } cases[] = {
      {"no language", "/p/notes.txt", nullptr, false, "hello\n", "plain text", {}},
      {"a language without an outline", "/p/a.py", "python", false, "x = 1\n", "Python", {}},
      {"NOTES.MD by name", "/p/NOTES.MD", nullptr, false, "# Title\n", std::nullopt,
       OutlineKind::Markdown},
      {"a rendered page whatever its language", "/p/a.py", "python", true, "# Title\n",
       std::nullopt, OutlineKind::Markdown},
      {"assembly", "/p/a.s", "6502-assembly", false, "start:\n  rts\n", std::nullopt,
       OutlineKind::Assembly},
      {"an extension only like md", "/p/a.mdx", nullptr, false, "# Title\n", "plain text", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window(c.text, c.path ? std::optional<Path>(c.path) : std::nullopt);
    EditorDocument& document = focused_document_mut(app);
    document.language = c.language ? vessmer_text::lang::by_id(c.language) : nullptr;
    if (c.rendered) app.rendered_panes.insert(focused_leaf(app).id);
    const DocumentOutline outline = settled(app);
    EXPECT_EQ(reason(outline), c.reason);
    if (!c.reason) {
      EXPECT_EQ(std::get<DocumentOutline::Items>(outline.value).kind, c.kind);
    }
  }
}

TEST(FocusedDocumentInfo, HostTabsAndByteDocuments) {
  EditorApp app = window("# Title\n", Path("/p/README.md"));
  open_tab(app, add_document(app, Path("/p/a.bin")));
  focused_document_mut(app).content = ByteContent{"\x01\x02"};
  EXPECT_EQ(reason(settled(app)), "binary files");
  // A host tab, even while another tab's pane shows Markdown.
  app.host_tabs.emplace(app.tabs.active_tab().id, "terminal");
  EXPECT_EQ(reason(settled(app)), "this tab");
}

TEST(FocusedDocumentInfo, TheCacheFollowsTextAndLanguage) {
  EditorApp app = window("one:\n", Path("/p/a.s"));
  EditorDocument& document = focused_document_mut(app);
  document.language = vessmer_text::lang::by_id("6502-assembly");
  const DocumentOutline first = settled(app);
  EXPECT_EQ(settled(app), first);
  ASSERT_TRUE(app.outline_cache && app.outline_cache->text);
  // The cache keeps the document's own text, not a copy of it.
  EXPECT_TRUE(app.outline_cache->text->shares_root(document.text()->rope()));

  edit(app, focused_leaf(app).document, "two:\n");
  const DocumentOutline edited = settled(app);
  EXPECT_EQ(std::get<DocumentOutline::Items>(edited.value).items.size(), 2u);

  // Another language over the same text misses the cache.
  document.syntax_choice = syntax_choice::Language{"python"};
  EXPECT_EQ(reason(settled(app)), "Python");
  document.syntax_choice = syntax_choice::Plain{};
  EXPECT_EQ(reason(settled(app)), "plain text");
}

TEST(FocusedDocumentInfo, ABurstOfTypingIsOutlinedOnceAfterItOnTheWorker) {
  std::string text;
  for (int n = 0; n < 2000; ++n) text += "label" + std::to_string(n) + ":\n  rts\n";
  EditorApp app = window(text, Path("/p/a.s"));
  focused_document_mut(app).language = vessmer_text::lang::by_id("6502-assembly");
  const DocumentOutline before = settled(app);
  ASSERT_EQ(std::get<DocumentOutline::Items>(before.value).items.size(), 2000u);
  const std::uint64_t passes = app.outline_cache->passes;

  // While the keys come, every ask answers the outline made before, and none starts another.
  app.outline_cache->pause = std::chrono::hours(1);
  for (int key = 0; key < 20; ++key) {
    edit(app, focused_leaf(app).document, "k" + std::to_string(key) + ":\n");
    EXPECT_EQ(focused_document_info(app), before);
  }
  EXPECT_EQ(app.outline_cache->passes, passes);
  EXPECT_TRUE(outline_pending(app));

  // Once the typing pauses, one outline of the text as it is then.
  const DocumentOutline after = settled(app);
  EXPECT_EQ(app.outline_cache->passes, passes + 1);
  EXPECT_EQ(std::get<DocumentOutline::Items>(after.value).items.size(), 2020u);
}

TEST(UnsavedChanges, ShownOrSavingDirtyDocumentsAscending) {
  EditorApp app = window("a", Path("/p/a.c"));
  const DocumentId first = focused_leaf(app).document;
  const DocumentId hidden = add_document(app, Path("/p/b.c"), "b");
  const DocumentId shown = add_document(app, Path("/p/c.c"), "c");
  open_tab(app, shown);
  edit(app, shown, "x");
  edit(app, hidden, "y");
  edit(app, first, "z");
  const auto revision = [&](DocumentId id) {
    return app.documents.at(id).text()->revision().value;
  };
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(unsaved_changes(app), (Pairs{{first, revision(first)}, {shown, revision(shown)}}));
  // The document no tab shows counts while its save is in flight.
  app.pending_saves.emplace(7, PendingSave{hidden, std::nullopt, "b.c", {}, nullptr});
  EXPECT_EQ(
      unsaved_changes(app),
      (Pairs{{first, revision(first)}, {hidden, revision(hidden)}, {shown, revision(shown)}}));
}

}  // namespace host_info_test
