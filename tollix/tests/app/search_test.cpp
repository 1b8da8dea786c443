// The Search tab: its messages, Search in Files bringing the input forward, the search job's
// answer taken on the tick (text results, definitions, stale and failed answers, a job that
// ended without answering) and the line above the results.
#include <fstream>
#include <string>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace search_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace sm = search::search_message;
using search::SearchAnswer;
using search::SearchOutcome;
using search::SearchPurpose;
using Files = search::purpose::Files;
using Definition = search::purpose::Definition;
using tollix_app::WorkbenchMessage;

// Stands in for the laid-out Search tab: what the operations did to its input, in order.
class SearchInput final : public toolkit::TaskRunner,
                          public toolkit::Focusable,
                          public toolkit::TextEditable {
 public:
  // Offers the one input to each operation, as a focusable and as an editable widget, under the
  // search input's id. finish() hands over the follow-up operation, if there is one, so a focus
  // chained to a select-all is carried through to its end. The result sink is ignored.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    const toolkit::WidgetId id = search::kSearchInput;
    while (op) {
      op->focusable(*this, &id);
      op->text_editable(*this, &id);
      op = op->finish().chain;
    }
  }
  // Runs the job at once on the calling thread and passes its result on before returning, so a
  // test sees a task's messages without waiting.
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}

  bool is_focused() const override { return focused; }
  void focus() override {
    focused = true;
    done.push_back("focus");
  }
  void unfocus() override { focused = false; }
  void select_all() override { done.push_back("select all"); }

  bool focused = false;
  std::vector<std::string> done;
};

// Fixture that drives the real update with input_ in place of a window. Its helpers write the
// search state directly, so a test can put a run or a result in place without a thread having
// searched for it.
class SearchPanel : public tollix_test::WorkbenchTest {
 protected:
  // One message through the update, and every message its task yields.
  std::vector<WorkbenchMessage> run(WorkbenchMessage m) {
    // The queue grows while it is walked, which is why the loop goes by index: push_back may move
    // the elements. The cap of 100 ends a chain of messages that keep yielding more.
    std::vector<WorkbenchMessage> queue{std::move(m)};
    for (std::size_t i = 0; i < queue.size() && i < 100; ++i) {
      std::move(tollix_app::update(wb(), std::move(queue[i]))).start(input_, [&](std::any v) {
        queue.push_back(std::any_cast<WorkbenchMessage>(v));
      });
    }
    // The first entry is the message passed in, and the rest is what the tasks yielded. Those were
    // handed to the update as well, so a caller can rely on which alternative each one holds and
    // on plain numbers in it, but not on strings or other owned contents.
    queue.erase(queue.begin());
    return queue;
  }
  void search(search::SearchMessage m) { static_cast<void>(run(message::Search{std::move(m)})); }

  void open_project() {
    project::ProjectManifest manifest;
    manifest.name = "Game";
    manifest.default_target = "c64";
    manifest.targets.resize(1);
    manifest.targets[0].name = "c64";
    wb().project = project::OpenProject{home_, manifest};
    wb().active_target = "c64";
    tollix_app::set_explorer_roots(wb().files, {home_});
    wb().window_width = 1000;
    wb().window_height = 800;
  }

  // A run for that purpose whose answer the test sends.
  jobs::Sender<SearchAnswer> pending(SearchPurpose purpose, std::string pattern = "p") {
    // The run gets the generation it has just raised, which makes it the current request until
    // something raises it again. Assigning it drops an earlier run together with its receiver. The
    // default pattern p differs from the purposes' texts, so a test can tell which of the two was
    // used.
    auto [sender, receiver] = jobs::channel<SearchAnswer>();
    wb().search.running =
        search::RunningSearch{std::move(purpose), std::move(receiver), std::move(pattern),
                              ++wb().search.generation, search::SearchOptions{}};
    // The explicit move is needed because a structured binding is not moved implicitly on return.
    return std::move(sender);
  }
  // The tab showing a finished run.
  void show(SearchOutcome outcome, SearchPurpose purpose = Files{"x"}) {
    wb().search.results.emplace(std::move(purpose), std::move(outcome));
  }
  project::ActiveTarget active() {
    // Reads the first target of the open manifest, so a project must be open when it is called.
    return project::ActiveTarget{home_, wb().project->manifest.targets[0], nullptr, {}};
  }
  fs::path write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the path is returned.
    std::ofstream(home_ / name) << text;
    return home_ / name;
  }
  // The focused document is the file, loaded, with the caret at that character.
  bool opened_at(const fs::path& file, std::size_t caret) {
    // The path alone could match before the text has been read, so the load state and the caret
    // are waited for as well. The caret counts characters from 0 over the whole text, line ends
    // included.
    return drive_until([&] {
      return editor_app::focused_document_path(*wb().editor) == file &&
             std::holds_alternative<editor_app::load_state::Loaded>(
                 editor_app::focused_document(*wb().editor).load_state) &&
             editor_app::focused_leaf(*wb().editor).caret().value == caret;
    });
  }
  std::string status() const { return wb_->status ? wb_->status->text : ""; }

  SearchInput input_;
};

// Where a hit is, for outcomes written by hand.
struct At {
  fs::path file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// The hits carry no line text and point at root 0, which is enough for tests that open hits or
// count them but do not draw their rows. The second argument is the total in texts such as "2 of
// 57 files".
SearchOutcome found(const std::vector<At>& hits, std::uint64_t files = 57) {
  SearchOutcome outcome;
  for (const At& at : hits)
    outcome.hits.push_back(search::SearchHit{at.file, nullptr, 0, at.line, at.column});
  outcome.files_searched = files;
  return outcome;
}

TEST_F(SearchPanel, TypingStoresTheQueryDropsTheErrorAndStartsNothing) {
  open_project();
  show(found({{home_ / "a.asm", 1, 1}}));
  wb().search.error = "missing )";
  search(sm::QueryEdited{"lda"});
  EXPECT_EQ(wb().search.query, "lda");
  EXPECT_FALSE(wb().search.error);
  EXPECT_TRUE(wb().search.results) << "the results stay until the next search";
  EXPECT_FALSE(wb().search.searching());
  // A refused start would also leave searching() false, but its reason would stand here.
  EXPECT_EQ(status(), "") << "no start was tried";
}

TEST_F(SearchPanel, TogglesFlipAndRerunOnlyWhatIsShown) {
  open_project();
  struct Case {
    const char* what;
    bool results;
    bool error;
    search::SearchMessage toggle;
    bool rerun;
  } cases[] = {
      {"before any search", false, false, sm::ToggleWholeWord{}, false},
      {"after a search with no hits", true, false, sm::ToggleWholeWord{}, true},
      {"with an error shown", false, true, sm::ToggleRegex{}, true},
      {"match case after a search", true, false, sm::ToggleMatchCase{}, true},
  };
  for (auto& c : cases) {
    // A fresh state for each case: options return to their defaults, and a run started by the case
    // before is dropped.
    wb().search = {};
    wb().search.query = "x";
    if (c.results) show(found({}));
    if (c.error) wb().search.error = "missing )";
    // A refusal left by the case before would otherwise count as a rerun tried in this one.
    wb().status.reset();
    const search::SearchOptions before = wb().search.options;
    search(c.toggle);
    EXPECT_NE(wb().search.options, before) << c.what;
    // A rerun takes the active target, which refuses while the shared setup cannot be read.
    const bool tried = wb().search.searching() || wb().status.has_value();
    EXPECT_EQ(tried, c.rerun) << c.what;
  }
  // Without results or an error the toggles just flip. Two toggles that shared one option would
  // cancel out and leave it false, so all three being true shows that each has its own.
  wb().search = {};
  search(sm::ToggleMatchCase{});
  search(sm::ToggleWholeWord{});
  search(sm::ToggleRegex{});
  EXPECT_EQ(wb().search.options, (search::SearchOptions{true, true, true}));
}

TEST_F(SearchPanel, RunRefusesWithoutAnActiveTargetAndAnEmptyQueryForgetsEverything) {
  wb().search.query = "x";
  search(sm::Run{});
  ASSERT_TRUE(wb().status);
  EXPECT_TRUE(status().starts_with("open a project first (")) << status();
  EXPECT_EQ(wb().status->level, tollix_app::kWarning);
  EXPECT_FALSE(wb().search.searching());

  wb().search.query.clear();
  show(found({{home_ / "a.asm", 1, 1}}));
  wb().search.error = "missing )";
  // The sender is held to the end of the test, so it is the message that ends the run, not a
  // closed channel.
  auto sender = pending(Files{"old"});
  // With the query empty this needs no active target: the results, the error and the run are all
  // dropped although no project is open.
  search(sm::Run{});
  EXPECT_FALSE(wb().search.results);
  EXPECT_FALSE(wb().search.error);
  EXPECT_FALSE(wb().search.searching());
}

TEST_F(SearchPanel, ClearWhileASearchRunsLeavesNothingAndTheInputFocused) {
  open_project();
  wb().search.query = "lda";
  show(found({{home_ / "a.asm", 1, 1}}));
  auto sender = pending(Files{"lda"});
  search(sm::Clear{});
  EXPECT_EQ(wb().search.query, "");
  EXPECT_FALSE(wb().search.results);
  EXPECT_FALSE(wb().search.searching());
  EXPECT_EQ(input_.done, (std::vector<std::string>{"focus", "select all"}));

  // The running search's answer goes nowhere.
  EXPECT_FALSE(sender.send(found({{home_ / "a.asm", 2, 1}})));
  static_cast<void>(run(message::Tick{}));
  EXPECT_FALSE(wb().search.results);
}

TEST_F(SearchPanel, OpeningAResultNeedsAValidIndexAndOpensANewTabAtTheHit) {
  open_project();
  const fs::path a = write("a.asm", "one\ntwo three\n");
  const fs::path b = write("b.asm", "lda #1\nrts\n");
  show(found({{a, 1, 1}, {b, 2, 2}}));
  // Set so that a message which does nothing can be told from one that opens a hit: opening hands
  // the keyboard to the editor.
  wb().sidebar_has_keyboard = true;
  const std::size_t tabs = wb().editor->tabs.tabs.size();

  search(sm::OpenResult{2});
  EXPECT_TRUE(wb().sidebar_has_keyboard) << "an index equal to the count does nothing";
  EXPECT_EQ(wb().editor->tabs.tabs.size(), tabs);
  wb().search.results.reset();
  search(sm::OpenResult{0});
  EXPECT_EQ(wb().editor->tabs.tabs.size(), tabs) << "nothing shown, nothing opened";

  show(found({{a, 1, 1}, {b, 2, 2}}));
  search(sm::OpenResult{1});
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "the editor takes the keyboard";
  EXPECT_EQ(wb().editor->tabs.tabs.size(), tabs + 1) << "a tab of its own";
  EXPECT_EQ(editor_app::focused_document_path(*wb().editor), b);
  // The file is read into the new tab, with the caret at the hit ("lda #1\n" is 7 characters).
  EXPECT_TRUE(opened_at(b, 8));
}

TEST_F(SearchPanel, SearchInFilesFocusesTheInputAndSelectsItsText) {
  open_project();
  wb().search.query = "previous";
  static_cast<void>(run(message::SearchInFiles{}));
  EXPECT_EQ(input_.done, (std::vector<std::string>{"focus", "select all"}));
  EXPECT_TRUE(input_.focused);
  EXPECT_EQ(wb().search.query, "previous") << "kept, selected so that typing replaces it";
}

TEST_F(SearchPanel, TheTickTakesATextAnswerOnceItArrives) {
  auto sender = pending(Files{"lda"});
  // Differs from the pattern the run was started with, so the check on the purpose below shows
  // that results are labelled with the run's query and not with the field's.
  wb().search.query = "typed since";
  wb().search.error = "old";
  static_cast<void>(run(message::Tick{}));
  EXPECT_TRUE(wb().search.searching()) << "nothing arrived yet";

  const SearchOutcome answer = found({{home_ / "a.asm", 3, 5}}, 4);
  ASSERT_TRUE(sender.send(answer));
  static_cast<void>(run(message::Tick{}));
  EXPECT_FALSE(wb().search.searching());
  ASSERT_TRUE(wb().search.results);
  EXPECT_EQ(wb().search.results->first, SearchPurpose(Files{"lda"})) << "the query it ran for";
  EXPECT_EQ(wb().search.results->second, answer);
  EXPECT_FALSE(wb().search.error);
}

TEST_F(SearchPanel, StaleFailedAndSilentAnswers) {
  // A request that is no longer the current one: its answer changes nothing.
  auto stale = pending(Files{"old"});
  // The run keeps the generation it was given, so raising the counter leaves it one behind, as a
  // newer request would.
  ++wb().search.generation;
  ASSERT_TRUE(stale.send(found({{home_ / "a.asm", 1, 1}})));
  static_cast<void>(search::poll_results(wb()));
  EXPECT_FALSE(wb().search.results);
  EXPECT_FALSE(wb().search.error);
  EXPECT_FALSE(wb().search.searching());

  // A query that cannot run: its error is shown and the results stay.
  show(found({}));
  auto failed = pending(Files{"("});
  ASSERT_TRUE(failed.send(std::unexpected(std::string("missing )"))));
  static_cast<void>(search::poll_results(wb()));
  EXPECT_EQ(wb().search.error, "missing )");
  EXPECT_TRUE(wb().search.results);
  EXPECT_EQ(search::panel_status_text(wb().search), "pattern: missing )");

  // A job that ended without answering is its failure, not a search running forever.
  wb().search.error.reset();
  {
    // The sender lives just in this block. While it exists, an empty channel means still working;
    // when the block ends it is destroyed unused, and the next poll finds the channel closed.
    auto silent = pending(Files{"x"});
    static_cast<void>(search::poll_results(wb()));
    EXPECT_TRUE(wb().search.searching());
  }
  static_cast<void>(search::poll_results(wb()));
  EXPECT_FALSE(wb().search.searching());
  EXPECT_FALSE(wb().search.running);
  EXPECT_EQ(wb().search.error, "the search stopped without answering");
}

TEST_F(SearchPanel, DefinitionsOpenOneFillTheTabWithSeveralOrSayThereIsNone) {
  open_project();
  const fs::path a = write("a.asm", "start:\n  jsr init\ninit:\n  rts\n");
  const fs::path b = write("b.asm", "init = $c000\n");

  // None: the status line says so and the tab keeps what it showed.
  auto none = pending(Definition{"init"});
  ASSERT_TRUE(none.send(found({}, 2)));
  EXPECT_TRUE(run(message::Tick{}).empty());
  EXPECT_EQ(status(), "no definition of init in the project, attached folders or include paths");
  EXPECT_EQ(wb().status->level, tollix_app::kInfo);
  EXPECT_FALSE(wb().search.results);

  // One: it opens at the hit, and the editor has the keyboard.
  wb().sidebar_has_keyboard = true;
  auto one = pending(Definition{"init"});
  ASSERT_TRUE(one.send(found({{a, 3, 1}}, 2)));
  static_cast<void>(run(message::Tick{}));
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  EXPECT_FALSE(wb().search.results) << "a single definition does not fill the tab";
  EXPECT_TRUE(opened_at(a, 18)) << "line 3, column 1";

  // Several: they fill the tab, and the tick's task asks to show it.
  auto two = pending(Definition{"init"});
  ASSERT_TRUE(two.send(found({{a, 3, 1}, {b, 1, 1}}, 2)));
  const auto yielded = run(message::Tick{});
  ASSERT_FALSE(yielded.empty());
  const auto* shown = std::get_if<message::ShowBottomTab>(&yielded.front());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->tab, 2);
  ASSERT_TRUE(wb().search.results);
  EXPECT_EQ(wb().search.results->first, SearchPurpose(Definition{"init"}));
  // pending set the pattern to p while the purpose names init, so the field is seen to take the
  // pattern and not the name.
  EXPECT_EQ(wb().search.query, "p") << "the field shows the pattern that found them";
  EXPECT_EQ(search::panel_status_text(wb().search), "2 definitions of init in 2 of 2 files");
}

TEST_F(SearchPanel, TheLineAboveTheResults) {
  const fs::path a = home_ / "a.asm";
  const fs::path b = home_ / "b.asm";
  // The hits are counted one by one but the files by distinct path, so 2000 hits at one place read
  // as 2000 hits in 1 file.
  SearchOutcome stopped = found(std::vector<At>(2000, At{a, 1, 1}));
  stopped.truncated = true;
  SearchOutcome partly = found({{a, 1, 1}, {b, 2, 7}});
  partly.files_partly_searched = 1;
  SearchOutcome stopped_partly = stopped;
  stopped_partly.files_partly_searched = 3;
  const struct {
    SearchOutcome results;
    SearchPurpose purpose;
    const char* text;
  } cases[] = {
      {found({{a, 1, 1}}), Files{"x"}, "1 hit for x in 1 of 57 files"},
      {found({{a, 1, 1}, {a, 4, 2}, {b, 2, 7}}), Files{"x"}, "3 hits for x in 2 of 57 files"},
      {stopped, Files{"x"}, "2000 hits for x in 1 of 57 files (first 2000 shown)"},
      {found({{b, 9, 1}}), Definition{"x"}, "1 definition of x in 1 of 57 files"},
      {found({}), Files{"x"}, "0 hits for x in 0 of 57 files"},
      {partly, Files{"x"},
       "2 hits for x in 2 of 57 files; 1 file searched only in part (the pattern takes too much "
       "work there)"},
      {stopped_partly, Definition{"x"},
       "2000 definitions of x in 1 of 57 files (first 2000 shown); 3 files searched only in part "
       "(the pattern takes too much work there)"},
  };
  for (const auto& c : cases) {
    search::SearchState state;
    state.results.emplace(c.purpose, c.results);
    EXPECT_EQ(search::panel_status_text(state), c.text);
  }

  // The same state gains results, a run and an error in turn. Each hides the one before, so an
  // error wins over a running search, and that over the results.
  search::SearchState state;
  EXPECT_EQ(search::panel_status_text(state), "Search in Files \u2014 Enter runs the search");
  state.results.emplace(Files{"x"}, found({}));
  state.running.emplace();
  EXPECT_EQ(search::panel_status_text(state), "searching\u2026") << "a running search first";
  state.error = "missing )";
  EXPECT_EQ(search::panel_status_text(state), "pattern: missing )") << "an error before all";
}

TEST_F(SearchPanel, TheJobAnswersThroughItsChannelOrIsRefusedAThread) {
  open_project();
  // Taken while the project is still open, since active() reads its manifest.
  const project::ActiveTarget target = active();
  wb().project.reset();
  search::spawn_search_worker(wb(), target, Files{"lda"}, "lda", {});
  EXPECT_FALSE(wb().search.searching()) << "no project, no run";

  open_project();
  write("a.asm", "  lda #1\n");
  wb().idle_ticks = 500;
  search::spawn_search_worker(wb(), active(), Files{"lda"}, "lda", {});
  EXPECT_TRUE(wb().search.searching());
  EXPECT_EQ(wb().idle_ticks, 0u) << "the tick polls at its fast rate";
  EXPECT_TRUE(drive_until([&] {
    static_cast<void>(search::poll_results(wb()));
    return !wb().search.searching();
  }));
  EXPECT_FALSE(wb().search.error);
  ASSERT_TRUE(wb().search.results);
  ASSERT_EQ(wb().search.results->second.hits.size(), 1u);
  // The hit's text comes without the two blanks the line starts with in the file.
  EXPECT_EQ(*wb().search.results->second.hits[0].text, "lda #1");

  // A refused thread: the older request is gone too, and the status line says why.
  wb().search.error.reset();
  auto older = pending(Files{"old"});
  jobs::refuse_next_spawn_for_tests("no more threads");
  search::spawn_search_worker(wb(), active(), Files{"lda"}, "lda", {});
  // The older run does not survive the refusal, so its answer cannot turn up later as that of the
  // new request.
  EXPECT_FALSE(wb().search.searching());
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(status(), "could not start a background job: no more threads");
  EXPECT_EQ(wb().status->level, tollix_app::kError);
}

}  // namespace search_test
