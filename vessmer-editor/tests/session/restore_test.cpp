// A window's layout taken as a session and a session applied to a window.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/tests/program/played_client.hpp"

namespace restore_test {

using namespace editor_app;
using session::EditorLeaf;
using session::EditorSession;
using session::PaneConfig;

// The text is dereferenced without a check, so callers must pass text that TextDocument::create
// accepts. The result starts with one tab on a buffer without a path, which the restore tests
// expect to be replaced as soon as anything is kept.
EditorApp window(std::string_view text = "") {
  auto doc = vessmer_text::TextDocument::create(text);
  return new_app(std::move(*doc), std::nullopt);
}

// A parse error fails the test without stopping it: an empty session is returned so the caller can
// go on. The error is read only when the expectation fails, so a parsed session never has error()
// called on it.
EditorSession read(std::string_view json) {
  auto s = session::parse_session(json);
  EXPECT_TRUE(s.has_value()) << s.error();
  return s.value_or(EditorSession{});
}

// The sizes matter to the caret cases: the first page is 9 characters of heading line and 190 of
// filler, 199 in all. The transparent comparison lets pages() search by string_view without
// building a string.
const std::map<std::string, std::string, std::less<>> kPages = {
    {"VIC-II", "# VIC-II\n" + std::string(190, 'x')}, {"SID", "# SID\n"}};

// Any name outside kPages gives nullopt, which is how the tests' "Gone" and "Lost" stand for pages
// no longer offered.
PageLookup pages() {
  return [](std::string_view name) -> std::optional<std::string> {
    const auto found = kPages.find(name);
    if (found == kPages.end()) return std::nullopt;
    return found->second;
  };
}

// The key is captured by value because the filter outlives this call's parameter.
HostTabFilter only(std::string key) {
  return [key](std::string_view k) { return k == key; };
}

// Names leaves in tree order, so an expected list also fixes which side of a split survived. A tab
// without a tree is a host tab and gives the single word "host". A path wins over a page name, and
// a document with neither is "untitled". The at() throws if a pane names a document the app does
// not hold.
std::vector<std::string> leaf_texts(const EditorApp& app, const EditorTab& tab) {
  std::vector<std::string> out;
  if (tab.tree() == nullptr) return {"host"};
  for_each_leaf(*tab.tree(), [&](const EditorPane& pane) {
    const EditorDocument& d = app.documents.at(pane.document);
    out.push_back(d.path ? d.path->string() : d.page_name ? "page " + *d.page_name : "untitled");
  });
  return out;
}

// The fields are pasted in as raw JSON, so the caller writes the quotes and commas. An empty
// argument gives a leaf with no fields, which restores as an untitled buffer.
std::string leaf(std::string_view fields) {
  return R"({"Leaf":{)" + std::string(fields) + "}}";
}
std::string split(const std::string& a, const std::string& b) {
  return R"({"Split":{"axis":"LeftRight","first":)" + a + R"(,"second":)" + b + "}}";
}
// The extra text lands directly after the empty title, so it must bring its own leading comma, as
// in ,"group_id":3.
std::string tab(const std::string& panes, std::string_view extra = "") {
  return R"({"title":"")" + std::string(extra) + R"(,"panes":)" + panes + "}";
}

// Each case checks which leaves are kept and then where the active index ends up, since dropping a
// tab shifts the ones after it.
TEST(RestoreSession, WhatSurvivesAndWhichTabIsActive) {
  const struct {
    const char* what;
    std::string json;
    std::vector<std::vector<std::string>> tabs;  // each tab's leaves
    // Counts among the tabs that were kept, not among the stored ones: with stored tabs "Gone" and
    // b.s and active_tab 0, b.s is expected at index 0.
    std::size_t active;
  } cases[] = {
      {"a split with a page no longer offered comes back as its file",
       R"({"tabs":[)" + tab(split(leaf(R"("path":"/w/a.s")"), leaf(R"("doc":"Gone")"))) + "]}",
       {{"/w/a.s"}},
       0},
      {"a split whose both pages are gone drops its tab; the earlier tab becomes active",
       R"({"active_tab":1,"tabs":[)" + tab(leaf(R"("path":"/w/a.s")")) + "," +
           tab(split(leaf(R"("doc":"Gone")"), leaf(R"("doc":"Lost")"))) + "]}",
       {{"/w/a.s"}},
       0},
      {"a dropped first tab leaves the first kept one active",
       R"({"active_tab":0,"tabs":[)" + tab(leaf(R"("doc":"Gone")")) + "," +
           tab(leaf(R"("path":"/w/b.s")")) + "]}",
       {{"/w/b.s"}},
       0},
      {"an active tab beyond the end selects the last",
       R"({"active_tab":7,"tabs":[)" + tab(leaf(R"("path":"/w/a.s")")) + "," + tab(leaf("")) + "," +
           tab(leaf(R"("doc":"SID")")) + "]}",
       {{"/w/a.s"}, {"untitled"}, {"page SID"}},
       2},
      {"host tabs: the filter's key once, others dropped",
       R"({"tabs":[)" + tab(leaf(R"("host":"fm")")) + "," + tab(leaf(R"("host":"fm")")) + "," +
           tab(leaf(R"("host":"term")")) + "," + tab(leaf(R"("path":"/w/a.s")")) + "]}",
       {{"host"}, {"/w/a.s"}},
       0},
      {"a host leaf inside a split is dropped with its side",
       R"({"tabs":[)" + tab(split(leaf(R"("host":"fm")"), leaf(R"("doc":"SID")"))) + "]}",
       {{"page SID"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window();
    // The filter admits "fm" alone. In the host case the first "fm" is taken, the second is a
    // duplicate and "term" is refused, so one host tab and the file remain out of four.
    restore_session_with_pages(app, read(c.json), pages(), only("fm"));
    std::vector<std::vector<std::string>> got;
    for (const auto& t : app.tabs.tabs) got.push_back(leaf_texts(app, t.content));
    EXPECT_EQ(got, c.tabs);
    EXPECT_EQ(app.tabs.active, c.active);
    // Restored tabs come back nailed although the stored JSON says nothing about it.
    for (const auto& t : app.tabs.tabs) EXPECT_TRUE(t.content.nailed);
  }
}

// Reaches the same outcome by two routes: a session with no tabs at all, and one whose single tab
// loses its only page.
TEST(RestoreSession, NothingToKeepLeavesTheWindowAsItWas) {
  for (const char* json : {"{}", R"({"tabs":[{"title":"","panes":{"Leaf":{"doc":"Gone"}}}]})"}) {
    SCOPED_TRACE(json);
    EditorApp app = window("kept text");
    const TabId before = app.tabs.tabs[0].id;
    restore_session_with_pages(app, read(json), pages(), nullptr);
    ASSERT_EQ(app.tabs.tabs.size(), 1u);
    // Comparing ids shows that the very same tab is still there, not a new one that looks like it.
    EXPECT_EQ(app.tabs.tabs[0].id, before);
    EXPECT_EQ(focused_document(app).text()->text().to_string(), "kept text");
  }
}

// Three leaves in two tabs name the same path. They must share one document and one request, while
// each keeps a view position of its own.
TEST(RestoreSession, OneFileTwoTabsIsOneDocumentAndOneRead) {
  EditorApp app = window();
  restore_session_with_pages(
      app,
      read(R"({"tabs":[)" + tab(leaf(R"("path":"/w/a.s","caret":9,"scroll":3)")) + "," +
           tab(split(leaf(R"("path":"/w/a.s","focused":true)"),
                     leaf(R"("path":"/w/a.s","focused":true)"))) +
           "]}"),
      pages(), nullptr);
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  // The ids come in tree order, so ids[1] is the second side of the split, the later of its two
  // focused leaves.
  const auto ids = panel::leaf_ids(*app.tabs.tabs[1].content.tree());
  const EditorPane* first = panel::find_leaf(*app.tabs.tabs[0].content.tree(),
                                             panel::leaf_ids(*app.tabs.tabs[0].content.tree())[0]);
  const EditorPane* last = panel::find_leaf(*app.tabs.tabs[1].content.tree(), ids[1]);
  EXPECT_EQ(first->document, last->document);
  // One queued request serves all three leaves; a read for each leaf would leave three here.
  EXPECT_EQ(app.outbox.size(), 1u);
  // The later of two focused leaves wins.
  EXPECT_EQ(app.tabs.tabs[1].content.focused, ids[1]);
  // The file is loading: caret 0 now, the stored caret waits for the text.
  EXPECT_EQ(first->caret().value, 0u);
  // The top line is set at once, unlike the caret, which cannot stand at 9 in a text that is still
  // empty.
  EXPECT_EQ(first->top_line, 3u);
  // One entry per leaf that shows the document, in the order the leaves were restored, so entry 0
  // belongs to the first tab and holds its caret 9.
  ASSERT_EQ(app.pending_positions.at(first->document).size(), 3u);
  EXPECT_EQ(app.pending_positions.at(first->document)[0].offset, 9u);
  // A loading document already has a text object, so code that shows it need not handle a null
  // text.
  EXPECT_TRUE(app.documents.at(first->document).text() != nullptr);
  EXPECT_TRUE(
      std::holds_alternative<load_state::Loading>(app.documents.at(first->document).load_state));
}

TEST(RestoreSession, EveryTabOfALargeSessionLoadsThoughTheReadsOutnumberTheClientsRoom) {
  // Many more tabs than the client takes in flight and waiting, all under one key as the
  // workbench files a project's reads.
  constexpr int kTabs = 200;
  // Builds tabs for /w/t0.asm to /w/t199.asm, each a different file, so no two can share a read.
  std::string json = R"({"tabs":[)";
  for (int n = 0; n < kTabs; ++n) {
    if (n > 0) json += ",";
    json += tab(leaf(R"("path":"/w/t)" + std::to_string(n) + R"(.asm")"));
  }
  json += "]}";
  EditorApp app = window();
  restore_session_with_pages(app, read(json), pages(), nullptr);
  ASSERT_EQ(app.tabs.tabs.size(), std::size_t{kTabs});

  auto played = program_test::played_client();
  // Only the client is moved out of played below. The background half stays in place, so this
  // reference remains good for answering requests.
  auto& background = played.background;
  editor_program::FileAccess files(std::move(played.client));
  // Every request gets the same owner key, so all 200 reads compete for the room of one owner
  // instead of being spread over several.
  files.set_admission_key([](const fs_agent::RequestBody&, fs_agent::OwnerKey) {
    return fs_agent::OwnerKey{7, 1};
  });
  // Handling a message can queue new requests, and routing them can return messages at once. The
  // loop alternates update and route until route returns nothing, so no message is left over
  // between rounds.
  const auto settle = [&](std::vector<EditorMessage> messages) {
    while (!messages.empty()) {
      for (auto& m : messages) static_cast<void>(update(app, std::move(m)));
      messages = files.route(app);
    }
  };
  settle(files.route(app));
  // The helper answers what it was sent; the window takes the answers as they come.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The deadline turns a read that never finishes into a failed count below instead of a test that
  // hangs.
  while (has_pending_reads(app) && std::chrono::steady_clock::now() < deadline) {
    // Takes every command waiting now, since one round may have submitted several reads. Commands
    // other than a submit need no answer and are skipped.
    while (auto command = background.commands.try_recv()) {
      const auto* submit = std::get_if<fs_agent::ClientCommand::Submit>(&command->value);
      if (submit == nullptr) continue;
      const std::string path = wire_path::into_path(*submit->request.body.path());
      // The content is made from the path, so an answer delivered to the wrong document shows up
      // in the text comparison below.
      background.answer_content(submit->request, "; " + path + "\n");
    }
    auto arrived = files.collect();
    // Sleeps only when nothing arrived, which keeps the loop from spinning without slowing a round
    // that has answers.
    if (arrived.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Settling routes again, which gives reads that did not fit earlier another chance after these
    // answers.
    settle(std::move(arrived));
  }
  int loaded = 0;
  for (const auto& [id, document] : app.documents) {
    // Documents without a path, such as an untitled buffer, were never read and must not enter the
    // count.
    if (!document.path) continue;
    // Reports each failed file with its reason and goes on, so one run names them all.
    if (const auto* failed = std::get_if<load_state::Failed>(&document.load_state)) {
      ADD_FAILURE() << document.path->string() << ": " << failed->reason;
    }
    if (std::holds_alternative<load_state::Loaded>(document.load_state)) {
      ++loaded;
      EXPECT_EQ(document.text()->text().to_string(), "; " + document.path->string() + "\n");
    }
  }
  EXPECT_EQ(loaded, kTabs);
  EXPECT_TRUE(files.idle());
}

// The first part restores a single page leaf per case; the second checks how a file's stored folds
// are tidied.
TEST(RestoreSession, PagesCaretsScrollsAndFolds) {
  const struct {
    const char* what;
    const char* fields;
    std::size_t caret;
    // No value means that preview_offsets must hold no entry for the pane, which differs from an
    // entry of 0. Zero, negative, null and out-of-range scrolls (1e300 against a float's limit of
    // about 3.4e38) all end that way.
    std::optional<float> offset;
  } cases[] = {
      {"a caret past the page's end", R"("doc":"VIC-II","caret":1000)", 199, std::nullopt},
      {"a page scroll", R"("doc":"VIC-II","doc_scroll":312.5)", 0, 312.5f},
      {"a zero scroll", R"("doc":"VIC-II","doc_scroll":0)", 0, std::nullopt},
      {"a negative scroll", R"("doc":"VIC-II","doc_scroll":-5)", 0, std::nullopt},
      {"a null scroll", R"("doc":"VIC-II","doc_scroll":null)", 0, std::nullopt},
      {"a scroll beyond a float's range", R"("doc":"VIC-II","doc_scroll":1e300)", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorApp app = window();
    restore_session_with_pages(app, read(R"({"tabs":[)" + tab(leaf(c.fields)) + "]}"), pages(),
                               nullptr);
    const EditorPane& pane = focused_leaf(app);
    EXPECT_TRUE(app.rendered_panes.contains(pane.id));
    // Caret 1000 is pulled back to 199, the length of the page, which is the position just after
    // its last character.
    EXPECT_EQ(pane.caret().value, c.caret);
    const auto offset = app.preview_offsets.find(pane.id);
    EXPECT_EQ(offset == app.preview_offsets.end() ? std::nullopt : std::optional(offset->second),
              c.offset);
    EXPECT_TRUE(focused_document(app).read_only);
  }
  EditorApp app = window();
  restore_session_with_pages(
      app, read(R"({"tabs":[)" + tab(leaf(R"("path":"/w/a.s","folds":[31,10,10])")) + "]}"),
      pages(), nullptr);
  std::vector<std::uint64_t> lines;
  for (const auto& f : focused_leaf(app).folds.collapsed) lines.push_back(f.header_line);
  // The stored 31, 10, 10 becomes 10, 31: sorted, and with the duplicate gone.
  EXPECT_EQ(lines, (std::vector<std::uint64_t>{10, 31}));
}

// A page the host has not yet but awaits is kept loading, caret and scroll waiting with it,
// and recorded as it was stored; the fill gives it its text or closes it as a page no longer
// offered, a window it leaves empty keeping a Start Page.
TEST(RestoreSession, AnAwaitedPageWaitsLoadingUntilItIsFilledOrClosed) {
  // "Later" and "Never" are awaited though pages() has neither, so they stay as loading tabs.
  // "Gone" is neither offered nor awaited, so its tab is dropped during the restore itself.
  const PageAwaited later = [](std::string_view name) { return name != "Gone"; };
  EditorApp app = window();
  restore_session_with_pages(
      app,
      read(R"({"tabs":[)" +
           tab(split(leaf(R"("path":"/w/a.s")"),
                     leaf(R"("doc":"Later","caret":1000,"doc_scroll":40,"focused":true)"))) +
           "," + tab(leaf(R"("doc":"Never")")) + "," + tab(leaf(R"("doc":"Gone")")) + "]}"),
      pages(), nullptr, later);
  std::vector<std::vector<std::string>> tabs;
  for (const auto& t : app.tabs.tabs) tabs.push_back(leaf_texts(app, t.content));
  ASSERT_EQ(tabs,
            (std::vector<std::vector<std::string>>{{"/w/a.s", "page Later"}, {"page Never"}}));
  EXPECT_TRUE(awaits_pages(app));
  const EditorPane& waiting = focused_leaf(app);
  EXPECT_TRUE(
      std::holds_alternative<load_state::Loading>(app.documents.at(waiting.document).load_state));
  // Taken while the page is still empty, so caret 1000 must come from the waiting position.
  // Recording the live caret would lose the user's place if the window closed before the fill.
  const EditorSession stored = session_snapshot(app);
  const auto& page = std::get<EditorLeaf>(stored.tabs[0].panes.second().node);
  EXPECT_EQ(page.doc, "Later");
  EXPECT_EQ(page.caret, 1000u);
  EXPECT_EQ(page.doc_scroll, 40.0f);
  EXPECT_EQ(std::get<EditorLeaf>(stored.tabs[1].panes.node).doc, "Never");

  // Answers "Later" with 8 characters of heading line and 300 of filler, 308 in all, and refuses
  // "Never". One call thus covers both the filling and the closing.
  fill_awaited_pages(app, [](std::string_view name) -> std::optional<std::string> {
    if (name == "Later") return "# Later\n" + std::string(300, 'x');
    return std::nullopt;
  });
  tabs.clear();
  for (const auto& t : app.tabs.tabs) tabs.push_back(leaf_texts(app, t.content));
  EXPECT_EQ(tabs, (std::vector<std::vector<std::string>>{{"/w/a.s", "page Later"}}));
  EXPECT_FALSE(awaits_pages(app));
  // The pane is looked up again after the fill, which also closed a tab, instead of going on with
  // the earlier reference.
  const EditorPane& filled = focused_leaf(app);
  EXPECT_EQ(focused_document(app).text()->rope().to_string(), "# Later\n" + std::string(300, 'x'));
  EXPECT_EQ(filled.caret().value, 308u) << "the stored caret, clamped to the page";
  EXPECT_EQ(app.preview_offsets.at(filled.id), 40.0f);
  EXPECT_TRUE(app.rendered_panes.contains(filled.id));

  // A page that was all the window showed gives way to a Start Page.
  EditorApp alone = window();
  restore_session_with_pages(alone, read(R"({"tabs":[)" + tab(leaf(R"("doc":"Never")")) + "]}"),
                             pages(), nullptr, later);
  // pages() does not know "Never", so the fill closes the window's only tab. One tab must still be
  // there afterwards, because focused_leaf needs a pane to return.
  fill_awaited_pages(alone, pages());
  ASSERT_EQ(alone.tabs.tabs.size(), 1u);
  EXPECT_TRUE(alone.start_panes.contains(focused_leaf(alone).id));
  EXPECT_FALSE(awaits_pages(alone));
}

// Covers a group id used twice, a tab naming a group that is not stored, a group with no tabs, and
// a tab colour set apart from its group's colour.
TEST(RestoreSession, GroupsColoursAndHostKeys) {
  EditorApp app = window();
  restore_session_with_pages(
      app,
      read(R"({"active_tab":1,"tabs":[)" +
           tab(leaf(R"("path":"/w/a.s")"), R"(,"group_id":3,"color_slot":9)") + "," +
           tab(leaf(R"("host":"fm")"), R"(,"group_id":3)") + "," +
           tab(leaf(R"("path":"/w/b.s")"), R"(,"group_id":5)") +
           R"(],"groups":[{"id":3,"name":"a","color_slot":1},{"id":3,"name":"b","color_slot":2},)"
           R"({"id":9,"name":"empty","color_slot":0,"last_active":77}]})"),
      pages(), only("fm"));
  // Three groups are stored, but two share id 3. The first of them, "a", is kept, which leaves ids
  // 3 and 9.
  ASSERT_EQ(app.tabs.groups.size(), 2u);
  EXPECT_EQ(app.tabs.groups[0].name, "a");
  // One above the highest restored id, 9, so a group made later cannot clash with a restored one.
  EXPECT_EQ(app.tabs.next_group_id, 10u);
  // A group without tabs keeps the tab id it stored; the active tab's group names it.
  EXPECT_EQ(app.tabs.groups[1].last_active, 77u);
  EXPECT_EQ(app.tabs.active, 1u);
  // Tabs get new ids in the restore, so the group has to name the active tab by its new id.
  EXPECT_EQ(app.tabs.groups[0].last_active, app.tabs.tabs[1].id);
  EXPECT_EQ(app.tabs.tabs[0].group, 3u);
  EXPECT_EQ(app.tabs.tabs[2].group, std::nullopt);  // group 5 does not exist
  EXPECT_EQ(app.tab_colours.at(app.tabs.tabs[0].id), 9u);
  EXPECT_EQ(app.host_tabs.at(app.tabs.tabs[1].id), "fm");
  EXPECT_TRUE(app.tabs.reveal_pending);
}

// Builds a window with four tabs by hand, checks the record of each, then sends the record through
// a restore and back.
TEST(SessionSnapshot, WhatIsRecorded) {
  EditorApp app = window("untitled text");
  // A file tab in a group, a host tab, a page tab, and a comparison of a file against HEAD.
  const DocumentId file =
      add_text_document(app, *vessmer_text::TextDocument::create("a\nb\n"), Path("/w/a.s"));
  // The 1 is the first visible line and is expected below as the leaf's scroll.
  EditorPane filed = new_pane_leaf(app, file, 1, 0, 40, std::nullopt);
  filed.folds.collapsed.push_back(CollapsedFold{std::nullopt, 4});
  // Saved before the pane is moved into the tree, because the tab needs the id to name its focused
  // pane.
  const PaneId filed_id = filed.id;
  app.tabs.push(
      EditorTab{PaneTree::split(panel::Axis::TopBottom, PaneTree::leaf(std::move(filed)),
                                PaneTree::leaf(new_pane_leaf(app, 1, 0, 0, 40, std::nullopt))),
                "mine", filed_id, true});
  // A host tab has no panes, so its key is kept in host_tabs under the id that push returns. The
  // snapshot finds the key there.
  app.host_tabs.emplace(app.tabs.push(EditorTab{HostLeaf{}, "File Manager", 0, true}),
                        "tollix-file-manager");
  const DocumentId baseline =
      add_text_document(app, *vessmer_text::TextDocument::create("a\n"), std::nullopt);
  // Both sides of the comparison carry a DiffLink, but this one has no file behind it. That pair
  // of facts is what leaves it out: an untitled buffer without the link is kept in the split
  // above.
  EditorPane head = new_pane_leaf(app, baseline, 0, 0, 40, DiffLink{});
  EditorPane current = new_pane_leaf(app, file, 0, 0, 40, DiffLink{});
  const PaneId current_id = current.id;
  app.tabs.push(EditorTab{PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(std::move(head)),
                                          PaneTree::leaf(std::move(current))),
                          "a.s vs HEAD", current_id, true});
  app.tabs.activate(2);

  // No tab is left out here, so the active index 2 is recorded unchanged. The next test covers the
  // case where it shifts.
  const EditorSession s = session_snapshot(app);
  ASSERT_EQ(s.tabs.size(), 4u);
  // The first tab: the window's own untitled buffer.
  EditorLeaf untitled;
  untitled.focused = true;
  EXPECT_EQ(s.tabs[0].panes, PaneConfig::leaf(untitled));
  // The split of a file and an untitled buffer keeps both sides; the file's folds go along.
  const auto& top = std::get<EditorLeaf>(s.tabs[1].panes.first().node);
  EXPECT_EQ(top.path, "/w/a.s");
  EXPECT_EQ(top.scroll, 1u);
  EXPECT_TRUE(top.focused);
  EXPECT_EQ(top.folds, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(std::get<EditorLeaf>(s.tabs[1].panes.second().node).path, std::nullopt);
  EXPECT_EQ(s.tabs[1].title, "mine");
  // The host tab.
  EditorLeaf host;
  host.host = "tollix-file-manager";
  host.focused = true;
  EXPECT_EQ(s.tabs[2].panes, PaneConfig::leaf(host));
  EXPECT_EQ(s.tabs[2].title, "File Manager");
  EXPECT_EQ(s.active_tab, 2u);
  // The comparison: the baseline side is left out and so is the title.
  const auto& compared = std::get<EditorLeaf>(s.tabs[3].panes.node);
  EXPECT_EQ(compared.path, "/w/a.s");
  EXPECT_TRUE(compared.focused);
  EXPECT_EQ(s.tabs[3].title, "");

  // Restored into a new window and taken again, the layout is the same.
  EditorApp again = window();
  restore_session_with_pages(again, s, pages(), only("tollix-file-manager"));
  EditorSession round = session_snapshot(again);
  // The new window has only requested /w/a.s, not read it, so equality also requires that scroll
  // and folds are recorded while a file is loading.
  EXPECT_EQ(round, s);
}

TEST(SessionSnapshot, LeftOutTabsMoveTheActiveRecord) {
  EditorApp app = window();
  // Tab 0 shows only a baseline without a file, so it is left out.
  const DocumentId baseline =
      add_text_document(app, *vessmer_text::TextDocument::create("a\n"), std::nullopt);
  EditorPane only_diff = new_pane_leaf(app, baseline, 0, 0, 40, DiffLink{});
  // Swaps the root of the window's first tab in place, so tab 0 itself becomes the one that is
  // left out.
  app.tabs.tabs[0].content.root = PaneTree::leaf(std::move(only_diff));
  app.tabs.push(
      EditorTab{PaneTree::leaf(new_pane_leaf(app, 1, 0, 0, 40, std::nullopt)), "", 0, true});
  app.tabs.push(
      EditorTab{PaneTree::leaf(new_pane_leaf(app, 1, 0, 0, 40, std::nullopt)), "", 0, true});
  for (std::size_t active : {0u, 1u, 2u}) {
    SCOPED_TRACE(active);
    app.tabs.activate(active);
    const EditorSession s = session_snapshot(app);
    EXPECT_EQ(s.tabs.size(), 2u);
    // Window tabs 1 and 2 are recorded as 0 and 1, so active 2 becomes 1 and active 1 becomes 0.
    // An active tab 0 has no record of its own and falls to the first one kept.
    EXPECT_EQ(s.active_tab, active == 2 ? 1u : 0u);
  }
}

// No read is answered here, so the stored caret and scroll must pass through a restore and a
// snapshot without the text ever arriving.
TEST(SessionSnapshot, ALoadingFileKeepsTheViewItWaitsFor) {
  EditorApp app = window();
  restore_session_with_pages(
      app,
      read(R"({"tabs":[)" + tab(leaf(R"("path":"/w/a.s","caret":500,"scroll":20)")) + "," +
           tab(leaf(R"("doc":"SID")")) + "]}"),
      pages(), nullptr);
  const EditorSession s = session_snapshot(app);
  const auto& file = std::get<EditorLeaf>(s.tabs[0].panes.node);
  EXPECT_EQ(file.caret, 500u);
  EXPECT_EQ(file.scroll, 20u);
  // A page never scrolled is recorded at its top.
  EXPECT_EQ(std::get<EditorLeaf>(s.tabs[1].panes.node).doc_scroll, 0.0f);
}

}  // namespace restore_test
