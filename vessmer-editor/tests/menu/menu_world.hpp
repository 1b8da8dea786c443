// A window set up for the menu command tests: the document under test in the active first
// tab and a blank second tab, a task runner that records clipboard writes and pickers, and a
// snapshot of everything a command may change, so "did nothing" is one comparison.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/platform_tasks.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace menu_test {

using namespace editor_app;

// Builds an editor window in a known state, sends it one menu command at a time and reads back the
// result. Kind chooses the document in tab 0; the World constructor sets everything up and ends by
// storing a snapshot in before. pick sends the command through update and lets Runner run the
// resulting task, keeping the messages that come out, and unchanged compares a new snapshot with
// before along with what the runner recorded. A test that alters the world after construction has
// to store a new snapshot before its pick.
enum class Kind { Empty, Text, Bytes };

inline const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Empty:
      return "empty";
    case Kind::Text:
      return "text";
    case Kind::Bytes:
      return "bytes";
  }
  return "?";
}

inline constexpr const char* kTextPath = "/tmp/menu-test/a.txt";
inline constexpr const char* kBytesPath = "/tmp/menu-test/b.bin";
// The text document: line 1 is indented, so line 0 heads a fold over it.
inline constexpr const char* kText = "one\n    two\nthree\n";

class Runner final : public app_fixture::MessageRunner {
 public:
  // Drops the operation and never calls the sink, so an operation that a command starts gets no
  // answer.
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
  void exit() override { exited = true; }
  toolkit::Clipboard* clipboard() override { return &clip; }
  void pick(const toolkit::FileDialog& dialog, toolkit::PathsSink done) override {
    pickers.push_back(dialog.kind);
    // Answers at once; an unset answer becomes an empty list, which is how a cancelled dialog
    // reports.
    done(answer ? std::vector<std::filesystem::path>{*answer}
                : std::vector<std::filesystem::path>{});
  }

  toolkit::MemoryClipboard clip;
  std::vector<toolkit::PickKind> pickers;
  std::optional<std::filesystem::path> answer;
  bool exited = false;
};

// What a command can change, compared as one value.
struct StateView {
  std::string text;
  std::size_t anchor = 0;
  std::size_t caret = 0;
  std::uint8_t mode = 0;
  std::size_t tabs = 0;
  std::size_t active = 0;
  std::size_t panes = 0;
  PaneId focused = 0;
  std::optional<StatusLine> status;
  bool find_bar = false;
  std::optional<std::uint8_t> small_prompt;
  std::string prompt_input;
  float font_size = 0;
  bool wrap = false;
  std::size_t reads = 0;
  std::size_t saves = 0;
  bool host_request = false;
  bool settings = false;
  bool help = false;
  std::optional<std::uint8_t> legal;
  bool rename = false;
  bool colour_picker = false;
  bool pending_close = false;
  std::size_t collapsed = 0;
  std::size_t rendered = 0;
  std::size_t groups = 0;
  // Compares each member, so a new field takes part by itself but has to be filled in snapshot()
  // to tell anything.
  friend bool operator==(const StateView&, const StateView&) = default;
};

// Prints a part of the view: two snapshots that differ in, say, font size read the same in a
// failure message.
inline std::ostream& operator<<(std::ostream& out, const StateView& s) {
  return out << "text '" << s.text << "' sel " << s.anchor << "-" << s.caret << " mode "
             << int(s.mode) << " tabs " << s.tabs << "/" << s.active << " panes " << s.panes
             << " status '" << (s.status ? s.status->text : "") << "'";
}

struct World {
  EditorApp app;
  Runner runner;
  Kind kind;
  DocumentId document = 0;
  std::vector<EditorMessage> messages;
  StateView before;

  explicit World(Kind k)
      : app(new_app(*vessmer_text::TextDocument::create(""), std::nullopt,
                    std::make_unique<editor_test::NoSyntax>())),
        kind(k) {
    document = focused_leaf(app).document;
    if (kind == Kind::Text) {
      auto text = *vessmer_text::TextDocument::create("one\n    two\nthree");
      // One undo step that leaves the document clean.
      (void)text.replace(vessmer_text::CharOffset{text.len_chars()},
                         vessmer_text::CharOffset{text.len_chars()}, "\n");
      text.commit_pending();
      document = add_text_document(app, std::move(text), Path(kTextPath));
      EditorDocument& d = app.documents.at(document);
      // Must follow the commit: taken earlier, the saved revision would lag behind the text and
      // the document would count as changed.
      d.saved_revision = d.text()->revision();
      EditorPane& pane = focused_leaf_mut(app);
      pane.document = document;
      pane.selection =
          *d.text()->check_range(vessmer_text::CharOffset{8}, vessmer_text::CharOffset{11});
    } else if (kind == Kind::Bytes) {
      // Takes the next id and advances the counter, so a document added later does not get the
      // same one.
      document = app.next_document_id++;
      // The length is given because the last byte is a zero, which would end a C string and leave
      // three.
      EditorDocument d(ByteContent{std::string("\x01\x02\x03\x00", 4)});
      d.read_only = true;
      d.path = Path(kBytesPath);
      app.documents.emplace(document, std::move(d));
      focused_leaf_mut(app).document = document;
    }
    open_blank_tab(app);
    app.tabs.activate(0);
    app.font_size = 17;
    app.last_search = "three";
    app.small_prompt_input = "old";
    app.status.reset();
    before = snapshot();
  }

  EditorDocument& doc() { return app.documents.at(document); }
  std::string text() {
    const auto* t = app.documents.at(document).text();
    return t == nullptr ? std::string() : t->text().to_string();
  }

  StateView snapshot() {
    StateView s;
    // Reads tab 0 whichever tab is active; a change of tab shows in active instead.
    const auto& tab = app.tabs.tabs[0];
    if (const PaneTree* tree = tab.content.tree()) {
      std::vector<PaneId> ids;
      panel::collect_leaf_ids(*tree, ids);
      s.panes = ids.size();
      s.focused = tab.content.focused;
      if (const EditorPane* pane = panel::find_leaf(*tree, tab.content.focused)) {
        s.anchor = pane->anchor().value;
        s.caret = pane->caret().value;
        s.mode = pane->mode;
        s.collapsed = pane->folds.collapsed.size();
        // Looked up with find, so a pane whose document is gone leaves the text empty instead of
        // throwing; a byte document leaves it empty too.
        if (const auto found = app.documents.find(pane->document); found != app.documents.end()) {
          if (const auto* t = found->second.text()) s.text = t->text().to_string();
        }
      }
    }
    s.tabs = app.tabs.tabs.size();
    s.active = app.tabs.active;
    s.status = app.status;
    s.find_bar = app.find_bar.has_value();
    s.small_prompt = app.small_prompt;
    s.prompt_input = app.small_prompt_input;
    s.font_size = app.font_size;
    s.wrap = app.wrap;
    // The frame itself may queue checks of files on disk: reads are not compared.
    s.saves = app.save_outbox.size();
    s.host_request = app.host_request.has_value();
    s.settings = app.settings_open;
    s.help = app.help_open;
    s.legal = app.legal_dialog;
    s.rename = app.rename.has_value();
    s.colour_picker = app.colour_picker.has_value();
    s.pending_close = app.pending_close.has_value();
    s.rendered = app.rendered_panes.size();
    s.groups = app.tabs.groups.size();
    return s;
  }

  // Through the dispatcher, as a menu pick arrives.
  void pick(std::uint8_t command) {
    messages = runner.run(update(app, message::MenuAction{command}));
  }

  // Pickers and clipboard writes pile up over the world's life, so one earlier command that used
  // them makes this false for good.
  bool unchanged() {
    return snapshot() == before && runner.pickers.empty() && !runner.clip.read() &&
           messages.empty() && !runner.exited;
  }
};

}  // namespace menu_test
