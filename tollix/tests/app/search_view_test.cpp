// The Search tab's body painted offscreen: the query row in every state, the hit rows with
// their location texts, what pressing each control sends, and pictures of the tab.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/search/search_view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/search/search.hpp"
#include "tollix/tests/app/kept_views.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace search_view_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace sm = search::search_message;
using search::RootKind;
using search::SearchHit;
using search::SearchOutcome;
using tollix_test::Screen;

constexpr toolkit::Size kPanel{900, 260};

// Fixture whose results are written by hand, so the paths in them need not exist.
class SearchView : public tollix_test::BootedWindow {
 protected:
  // A finished run with hits below the project folder, an attached folder and an include
  // folder; the first two share one line.
  void show_hits(std::string long_line = "jsr init") {
    SearchOutcome outcome;
    outcome.roots = {{"/home/me/game", RootKind::Project},
                     {"/home/me/lib", RootKind::Attached},
                     {"/usr/share/ndk/Include_H", RootKind::Include}};
    auto shared = std::make_shared<const std::string>("lda #1 ; lda again");
    // The third field is the index into roots, and both hits in src/main.asm hold the same string.
    // Columns count in the file's line, not in the text shown: the text has lda at 1 and 10, and
    // the columns 3 and 12 allow for two blanks taken off the front.
    outcome.hits = {
        SearchHit{"/home/me/game/src/main.asm", shared, 0, 5, 3},
        SearchHit{"/home/me/game/src/main.asm", shared, 0, 5, 12},
        SearchHit{"/home/me/lib/main.asm", std::make_shared<const std::string>(long_line), 1, 5, 1},
        SearchHit{"/usr/share/ndk/Include_H/exec/types.h",
                  std::make_shared<const std::string>("#define LDA_X 1"), 2, 12, 9},
    };
    outcome.files_searched = 40;
    wb().search.results.emplace(search::purpose::Files{"lda"}, std::move(outcome));
  }
  // Painted in the workbench's current theme colours, so a change of theme shows in the background
  // too.
  QImage picture(Screen& screen) {
    return toolkit::testing::paint(screen, theme::to_toolkit(wb().theme.bg),
                                   theme::to_toolkit(wb().theme.fg));
  }
  // What pressing the text sends, as the Search tab's own message.
  std::vector<search::SearchMessage> pressed(Screen& screen, std::string_view text) {
    // A soft check, since a fatal one needs a function returning void; the callers' checks on the
    // number of messages follow it.
    EXPECT_TRUE(screen.click_text(text)) << text;
    std::vector<search::SearchMessage> out;
    for (auto& m : screen.messages())
      if (auto* s = std::get_if<message::Search>(&m)) out.push_back(s->message);
    return out;
  }
};

TEST_F(SearchView, LocationTexts) {
  // A project hit is shown relative to its root; attached and include hits keep the root's own
  // folder name in front, with or without a trailing slash. Roots are matched by whole path parts,
  // so /p/gam does not claim /p/game/x.asm, and a hit outside its root keeps its full path. A byte
  // that is not valid UTF-8 comes out as U+FFFD.
  const struct {
    fs::path root;
    RootKind kind;
    fs::path hit;
    const char* text;
  } cases[] = {
      {"/p/game", RootKind::Project, "/p/game/src/main.asm", "src/main.asm:5"},
      {"/p/lib", RootKind::Attached, "/p/lib/main.asm", "lib/main.asm:5"},
      {"/p/lib/", RootKind::Attached, "/p/lib/main.asm", "lib/main.asm:5"},
      {"/ndk/Include_H", RootKind::Include, "/ndk/Include_H/exec/types.h",
       "Include_H/exec/types.h:5"},
      {"/p/game", RootKind::Project, "/elsewhere/x.asm", "/elsewhere/x.asm:5"},
      {"/p/gam", RootKind::Project, "/p/game/x.asm", "/p/game/x.asm:5"},
      {"/", RootKind::Attached, "/x.asm", "//x.asm:5"},
      {"/p/game", RootKind::Project, "/p/game/caf\xe9.asm", "caf\uFFFD.asm:5"},
  };
  for (const auto& c : cases) {
    const SearchHit hit{c.hit, nullptr, 0, 5, 1};
    EXPECT_EQ(search::hit_location({c.root, c.kind}, hit), c.text) << c.hit;
  }
}

TEST_F(SearchView, QueryRowAndHitRowsInEveryState) {
  const float s = 1;
  {
    Screen screen(search::panel_view(wb()), kPanel);
    EXPECT_TRUE(screen.find(search::kSearchInput));
    EXPECT_TRUE(screen.find_text("Search"));
    EXPECT_TRUE(screen.find_text("Aa"));
    EXPECT_FALSE(screen.find_text("src/main.asm:5")) << "no results, no rows";
    zqm_ui::testing::save_shot(picture(screen), "search-empty.png");
  }
  wb().search.query = "lda";
  wb().search.options.match_case = true;
  // A line far wider than the panel: the location texts must still be drawn with it.
  show_hits(std::string(200'000, 'x'));
  Screen screen(search::panel_view(wb()), kPanel);
  for (const char* location : {"src/main.asm:5", "lib/main.asm:5", "Include_H/exec/types.h:12"})
    EXPECT_TRUE(screen.find_text(location)) << location;
  // Two hits share this location and the upper row is the one found, so the third row lies two
  // rows below it.
  const auto first = screen.find_text("src/main.asm:5");
  const auto attached = screen.find_text("lib/main.asm:5");
  ASSERT_TRUE(first && attached);
  EXPECT_EQ(attached->y - first->y, 2 * 20 * s) << "rows 20 high, even the long one before";
  zqm_ui::testing::save_shot(picture(screen), "search-hits.png");

  // The rows send their index; the controls their messages.
  const auto sent = pressed(screen, "lib/main.asm:5");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<sm::OpenResult>(sent[0]));
  // The index counts hits, not files or lines: the two hits on one line above take 0 and 1.
  EXPECT_EQ(std::get<sm::OpenResult>(sent[0]).index, 2u);
  // The numbers are positions of the alternatives in SearchMessage, so reordering that variant
  // changes what these expect.
  const struct {
    const char* text;
    std::size_t variant;
  } controls[] = {{"Aa", 3}, {"ab", 4}, {".*", 5}, {"Search", 2}};
  for (const auto& c : controls) {
    // Nothing pressed is run through the update, so the one screen keeps matching the state
    // through all presses.
    const auto got = pressed(screen, c.text);
    ASSERT_EQ(got.size(), 1u) << c.text;
    EXPECT_EQ(got[0].index(), c.variant) << c.text;
  }
}

// The query row is kept while what it shows stays: after each change of it, the panel drawn
// over the kept row is the panel drawn afresh, and the change shows.
TEST_F(SearchView, TheKeptQueryRowFollowsEveryChangeItShows) {
  // This screen lives through all changes and is rebuilt in place, whereas the comparison starts a
  // new one each time. A part kept by mistake would show as a difference between the two pictures.
  Screen kept(search::panel_view(wb()), kPanel);
  // The changes add up: each is made on top of those before, so clearing the query happens with
  // all three options on.
  const tollix_test::ViewChange changes[] = {
      {"a query", [&] { wb().search.query = "lda"; }},
      {"a longer one", [&] { wb().search.query = "lda #"; }},
      {"match case", [&] { wb().search.options.match_case = true; }},
      {"whole word", [&] { wb().search.options.whole_word = true; }},
      {"regular expression", [&] { wb().search.options.regex = true; }},
      {"the query cleared", [&] { wb().search.query.clear(); }},
      {"the theme", [&] { wb().theme = theme::builtin_themes().back(); }},
      {"the text size", [&] { wb().text_size = 19; }},
  };
  tollix_test::expect_kept_parts_follow(
      changes,
      [&] {
        kept.rebuild(search::panel_view(wb()));
        return picture(kept);
      },
      [&] {
        Screen afresh(search::panel_view(wb()), kPanel);
        return picture(afresh);
      });
}

}  // namespace search_view_test
