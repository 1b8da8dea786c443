/*
 * Presses completion on a MarkedEditor, whose "|" marks the caret, and compares the marked text
 * and status line after each press. The running cycle sits in the pane's `completion` optional, so
 * presses on one editor build on each other, and the tests about ending a cycle look at that
 * optional directly. The last test needs no editor: it checks which key, modifiers and mode map to
 * a direction at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-editor/src/complete/complete.hpp"
#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace complete_test {

using complete::CompletionDirection;
using editor_test::MarkedEditor;
using toolkit::Key;
using toolkit::Modifiers;

constexpr auto kNext = CompletionDirection::Next;
constexpr auto kPrevious = CompletionDirection::Previous;

// One press and what must be visible after it. The steps of a case share an editor, so each starts
// from the text and cycle the step before it left.
struct Step {
  CompletionDirection direction;
  std::string shown;
  std::string status;
};

struct CycleCase {
  const char* name;
  std::string start;
  std::vector<Step> steps;
};

// The context is built anew for each press, so whatever links one press to the next has to be kept
// in the editor and not in the context.
void run(MarkedEditor& e, CompletionDirection direction) {
  auto context = e.context();
  complete::complete_word(context, direction);
}

TEST(CompleteWord, PressesWalkTheCircle) {
  // Candidates are numbered from the caret: words before it, nearest first, then words after it,
  // farthest first. In "fob foc fo| fod fob" that gives foc 1, fob 2, fod 3, the last fob being a
  // duplicate. Position 0 is the typed text. Previous counts upwards from 0, while Next goes from
  // 0 to the highest number and then down.
  const std::vector<CycleCase> cases = {
      {"previous walks back, then gives back what was typed, then starts again",
       "alpha alpine al|",
       {{kPrevious, "alpha alpine alpine|", "Completion 1 of 2 — alpine"},
        {kPrevious, "alpha alpine alpha|", "Completion 2 of 2 — alpha"},
        {kPrevious, "alpha alpine al|", "Completion 0 of 2 — what you typed (al)"},
        {kPrevious, "alpha alpine alpine|", "Completion 1 of 2 — alpine"}}},
      {"next starts at the far end",
       "alpha alpine al|",
       {{kNext, "alpha alpine alpha|", "Completion 2 of 2 — alpha"},
        {kNext, "alpha alpine alpine|", "Completion 1 of 2 — alpine"},
        {kNext, "alpha alpine al|", "Completion 0 of 2 — what you typed (al)"},
        {kNext, "alpha alpine alpha|", "Completion 2 of 2 — alpha"}}},
      {"words after the caret, farthest first, duplicates once",
       "fob foc fo| fod fob",
       {{kNext, "fob foc fod| fod fob", "Completion 3 of 3 — fod"},
        {kNext, "fob foc fob| fod fob", "Completion 2 of 3 — fob"},
        {kNext, "fob foc foc| fod fob", "Completion 1 of 3 — foc"},
        {kNext, "fob foc fo| fod fob", "Completion 0 of 3 — what you typed (fo)"}}},
      {"case matters and the typed word itself is no candidate",
       "Alpha al alx al|",
       {{kPrevious, "Alpha al alx alx|", "Completion 1 of 1 — alx"}}},
      {"the word under the caret is no candidate and its rest stays",
       "fox foo fo|o",
       {{kPrevious, "fox foo foo|o", "Completion 1 of 2 — foo"},
        {kPrevious, "fox foo fox|o", "Completion 2 of 2 — fox"}}},
      {"nothing typed: every word is a candidate",
       "ab cd |",
       {{kPrevious, "ab cd cd|", "Completion 1 of 2 — cd"}}},
      {"nothing typed and no words",
       "  |  ",
       {{kPrevious, "  |  ", "No words in this file to complete"}}},
      {"nothing continues the typed word",
       "abc xy|",
       {{kPrevious, "abc xy|", "No completion for \"xy\""}}},
      {"words of other scripts",
       "größe grö|",
       {{kPrevious, "größe größe|", "Completion 1 of 1 — größe"}}},
  };
  for (const auto& c : cases) {
    MarkedEditor e(c.start);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      run(e, c.steps[i].direction);
      EXPECT_EQ(e.shown(), c.steps[i].shown) << c.name << ", press " << i + 1;
      // ASSERT and not EXPECT, because the next lines dereference the optional; a missing status
      // ends the whole test, including the cases still to come.
      ASSERT_TRUE(e.app.status.has_value());
      EXPECT_EQ(e.app.status->text, c.steps[i].status) << c.name << ", press " << i + 1;
      EXPECT_EQ(e.app.status->tone, editor_app::kToneNeutral);
    }
  }
}

TEST(CompleteWord, OneCycleIsOneUndoStep) {
  MarkedEditor e("alpha alpine al|");
  run(e, kPrevious);
  run(e, kPrevious);
  e.text().commit_pending();  // the next named key closes the group
  // The two presses went from "al" to "alpine" to "alpha". One undo must land on "al" without
  // stopping at "alpine", and the second undo must find nothing left.
  ASSERT_TRUE(e.text().undo().has_value());
  EXPECT_EQ(e.text().text().to_string(), "alpha alpine al");
  EXPECT_FALSE(e.text().undo().has_value());
}

TEST(CompleteWord, AChangeOrAMovedCaretStartsANewCycle) {
  MarkedEditor e("alphabet alpha al|");
  run(e, kPrevious);
  EXPECT_EQ(e.shown(), "alphabet alpha alpha|");
  // Typing after a completion: the longer word in front of the caret is completed next.
  (void)e.text().replace(e.pane().caret(), e.pane().caret(), "b");
  e.set("alphabet alpha alphab|");
  run(e, kPrevious);
  EXPECT_EQ(e.shown(), "alphabet alpha alphabet|");
  EXPECT_EQ(e.app.status->text, "Completion 1 of 1 — alphabet");

  // A caret moved between presses (to the end of the first "alpine"); the cycle is only
  // compared with the caret at the next press.
  e.set("alpha alpine al|");
  run(e, kPrevious);
  auto context = e.context();
  // Offset 12 is the end of the first "alpine": "alpha " takes 6 characters and "alpine" another
  // 6. The text now reads "alpha alpine alpine", so the word in front of the caret is the same as
  // before and only the position differs.
  vim::set_caret(context, vessmer_text::CharOffset{12});
  EXPECT_TRUE(e.pane().completion.has_value());
  run(e, kPrevious);
  // A new cycle from "alpine": nothing continues it.
  EXPECT_EQ(e.app.status->text, "No completion for \"alpine\"");
  EXPECT_FALSE(e.pane().completion.has_value());
}

// Each refusal arrives in the middle of a live cycle. With one candidate, an accepted second press
// would give back "al", so a text still showing "alpha" proves that the refused press neither
// advanced nor undid the completion.
TEST(CompleteWord, RefusalsChangeNothingAndEndTheCycle) {
  struct Case {
    const char* name;
    void (*prepare)(MarkedEditor&);
    std::string status;
  };
  const std::vector<Case> cases = {
      {"read-only", [](MarkedEditor& e) { e.document().read_only = true; },
       "This document is read-only"},
      {"column insert", [](MarkedEditor& e) { e.pane().vim.column_insert = vim::ColumnInsert{}; },
       "Completion: not while a column insert is open"},
  };
  for (const auto& c : cases) {
    MarkedEditor e("alpha al|");
    run(e, kPrevious);
    ASSERT_TRUE(e.pane().completion.has_value());
    c.prepare(e);
    run(e, kPrevious);
    EXPECT_EQ(e.app.status->text, c.status) << c.name;
    EXPECT_EQ(e.app.status->tone, editor_app::kToneAttention) << c.name;
    EXPECT_EQ(e.shown(), "alpha alpha|") << c.name;
    EXPECT_FALSE(e.pane().completion.has_value()) << c.name;
  }
}

TEST(CompleteWord, WordsCutByTheWindowAreNotOffered) {
  const std::size_t w = complete::kWindowChars;
  const std::size_t caret = w + 12;  // the window starts at 12 and ends at caret + w
  // The window sees only "zebra" of "xzebra" and only "zu" of "zulu"; "zoom" lies inside.
  std::string before = std::string(11, ' ') + "xzebra   zoom";
  // Pads so that "z" is the last character before the caret, at caret - 1. The text so far is 24
  // characters long, so the unsigned subtraction needs a window of at least 13 characters to stay
  // above zero.
  before += std::string(caret - 1 - before.size(), ' ') + "z";
  // The blanks fill all but the last two places of the window after the caret, so "zu" falls
  // inside and "lu" outside.
  const std::string after = std::string(w - 2, ' ') + "zulu ";
  MarkedEditor e(before + "|" + after);
  ASSERT_EQ(e.pane().caret().value, caret);
  run(e, kPrevious);
  // Both fragments begin with "z" and would match, so a total of 1 shows that neither was counted.
  EXPECT_EQ(e.app.status->text, "Completion 1 of 1 — zoom");
  run(e, kPrevious);
  EXPECT_EQ(e.app.status->text, "Completion 0 of 1 — what you typed (z)");
}

TEST(CompletionKey, OnlyCtrlNAndCtrlP) {
  struct Case {
    std::string key;
    Modifiers modifiers;
    bool vim;
    std::uint8_t mode;
    std::optional<CompletionDirection> expected;
  };
  const Modifiers ctrl{.control = true};
  // An upper-case "P" works as long as the shift flag is unset; shift, alt or logo beside control
  // turns the key down. Without vim the normal mode is no obstacle, whereas with vim the insert
  // row is the one that yields a direction.
  const std::vector<Case> cases = {
      {"n", ctrl, false, editor_app::kModeNormal, kNext},
      {"p", ctrl, false, editor_app::kModeNormal, kPrevious},
      {"P", ctrl, false, editor_app::kModeNormal, kPrevious},
      {"n", {.shift = true, .control = true}, false, 0, std::nullopt},
      {"n", {.control = true, .alt = true}, false, 0, std::nullopt},
      {"n", {.control = true, .logo = true}, false, 0, std::nullopt},
      {"n", {}, false, 0, std::nullopt},
      {"x", ctrl, false, 0, std::nullopt},
      {"np", ctrl, false, 0, std::nullopt},
      {"n", ctrl, true, editor_app::kModeNormal, std::nullopt},
      {"n", ctrl, true, editor_app::kModeInsert, kNext},
      {"p", ctrl, true, vim::kModeVisual, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complete::completion_key(Key::character(c.key), c.modifiers, c.vim, c.mode),
              c.expected)
        << c.key << " vim " << c.vim << " mode " << int(c.mode);
  }
  // Enter is a named key and not a character, so it can't go through the table, which builds its
  // keys with Key::character.
  EXPECT_EQ(complete::completion_key(Key::named(toolkit::NamedKey::Enter), ctrl, false, 0),
            std::nullopt);
}

}  // namespace complete_test
