/*
 * Drives the menu bar's state machine, where a MenuState is Closed, TitleFocused on a title, or
 * Open on a title with an optional highlighted entry and a mark for menus opened from the keys.
 * Keyboard tests hand a state, the menus and a key to key_navigation, which changes the state in
 * place and returns the message of a chosen item, if there is one. Pointer tests call operations
 * that take the state without the menus. Both run tables of before and after states.
 */
#include "zqm-core/src/ui/menu.hpp"

#include <gtest/gtest.h>

#include <string>

namespace menu_test {

using menu::Closed;
using menu::MenuState;
using menu::Open;
using menu::TitleFocused;
using toolkit::Key;
using toolkit::NamedKey;
using Menus = std::vector<menu::Menu<int>>;

menu::MenuEntry<int> item(int message, bool enabled = true) {
  return menu::MenuItem<int>{"item", std::nullopt, message, enabled};
}
menu::MenuEntry<int> sep() {
  return menu::Separator{};
}

// File: 0 sep 1(disabled) 2; Edit: one enabled item; View: nothing selectable.
Menus sample() {
  // Highlight indexes count separators and disabled items too. In the first menu message 10 is at
  // index 0, the separator at 1, the disabled 11 at 2 and 12 at 3, so Down from 0 lands on 3. In
  // the second menu the one enabled item is at 1. Changing an entry here shifts the states
  // expected in the tables below.
  return {
      {"File", std::nullopt, {item(10), sep(), item(11, false), item(12)}},
      {"Edit", std::nullopt, {sep(), item(20), item(21, false)}},
      {"View", std::nullopt, {sep(), item(30, false)}},
  };
}

Key named(NamedKey k) {
  return Key::named(k);
}

// One row: key is applied to before, and after and message must result. An empty message means
// that no item was chosen, whether or not the state changed.
struct KeyCase {
  const char* what;
  MenuState before;
  Key key;
  MenuState after;
  std::optional<int> message;
};

// Titles and entries both wrap, but switching drop-downs clears the highlight: Right from Open{0,
// 3} gives Open{1, nullopt}, where index 3 would lie past the end. Escape goes back one level,
// from drop-down to title to Closed, while F10 closes from either. An index outside the menus,
// such as title 9 or entry 40, closes the menu and is not clamped.
TEST(MenuKeyboard, StateByKeyTable) {
  const Menus menus = sample();
  const KeyCase cases[] = {
      {"down on focused title highlights first enabled",
       TitleFocused{0},
       named(NamedKey::ArrowDown),
       Open{0, 0},
       {}},
      {"enter on focused title acts as down",
       TitleFocused{1},
       named(NamedKey::Enter),
       Open{1, 1},
       {}},
      {"up on focused title does nothing",
       TitleFocused{0},
       named(NamedKey::ArrowUp),
       TitleFocused{0},
       {}},
      {"right wraps titles", TitleFocused{2}, named(NamedKey::ArrowRight), TitleFocused{0}, {}},
      {"left wraps titles", TitleFocused{0}, named(NamedKey::ArrowLeft), TitleFocused{2}, {}},
      {"escape on focused title closes", TitleFocused{1}, named(NamedKey::Escape), Closed{}, {}},
      {"f10 on focused title closes", TitleFocused{1}, named(NamedKey::F10), Closed{}, {}},
      {"down skips separator and disabled", Open{0, 0}, named(NamedKey::ArrowDown), Open{0, 3}, {}},
      {"down on last wraps to first", Open{0, 3}, named(NamedKey::ArrowDown), Open{0, 0}, {}},
      {"up skips disabled and separator", Open{0, 3}, named(NamedKey::ArrowUp), Open{0, 0}, {}},
      {"up on first wraps to last", Open{0, 0}, named(NamedKey::ArrowUp), Open{0, 3}, {}},
      {"up with nothing highlighted takes the last",
       Open{0, std::nullopt},
       named(NamedKey::ArrowUp),
       Open{0, 3},
       {}},
      {"single enabled item stays on down", Open{1, 1}, named(NamedKey::ArrowDown), Open{1, 1}, {}},
      {"single enabled item stays on up", Open{1, 1}, named(NamedKey::ArrowUp), Open{1, 1}, {}},
      {"nothing selectable: down keeps none",
       Open{2, std::nullopt},
       named(NamedKey::ArrowDown),
       Open{2, std::nullopt},
       {}},
      {"nothing selectable: up keeps none",
       Open{2, std::nullopt},
       named(NamedKey::ArrowUp),
       Open{2, std::nullopt},
       {}},
      {"nothing selectable: enter keeps open",
       Open{2, std::nullopt},
       named(NamedKey::Enter),
       Open{2, std::nullopt},
       {}},
      {"focused title of empty menu opens with none",
       TitleFocused{2},
       named(NamedKey::ArrowDown),
       Open{2, std::nullopt},
       {}},
      {"enter with nothing highlighted stays open",
       Open{0, std::nullopt},
       named(NamedKey::Enter),
       Open{0, std::nullopt},
       {}},
      {"enter on highlighted item chooses it", Open{0, 3}, named(NamedKey::Enter), Closed{}, 12},
      {"enter on a disabled highlight does nothing",
       Open{0, 2},
       named(NamedKey::Enter),
       Open{0, 2},
       {}},
      {"right switches drop-down and clears highlight",
       Open{0, 3},
       named(NamedKey::ArrowRight),
       Open{1, std::nullopt},
       {}},
      {"left from first wraps to last",
       Open{0, 0},
       named(NamedKey::ArrowLeft),
       Open{2, std::nullopt},
       {}},
      {"escape from drop-down focuses its title",
       Open{1, 1},
       named(NamedKey::Escape),
       TitleFocused{1},
       {}},
      {"f10 from drop-down closes", Open{1, 1}, named(NamedKey::F10), Closed{}, {}},
      {"the keys' menu stays theirs to the right",
       Open{0, 3, true},
       named(NamedKey::ArrowRight),
       Open{1, std::nullopt, true},
       {}},
      {"the keys' menu stays theirs to the left",
       Open{1, std::nullopt, true},
       named(NamedKey::ArrowLeft),
       Open{0, std::nullopt, true},
       {}},
      {"the keys' menu keeps its mark as the highlight moves",
       Open{0, 0, true},
       named(NamedKey::ArrowDown),
       Open{0, 3, true},
       {}},
      {"letters do nothing", Open{0, 0}, Key::character("F"), Open{0, 0}, {}},
      {"tab does nothing", Open{0, 0}, named(NamedKey::Tab), Open{0, 0}, {}},
      {"home does nothing", TitleFocused{0}, named(NamedKey::Home), TitleFocused{0}, {}},
      {"closed ignores down", Closed{}, named(NamedKey::ArrowDown), Closed{}, {}},
      {"closed ignores enter", Closed{}, named(NamedKey::Enter), Closed{}, {}},
      {"stale menu index closes", Open{9, std::nullopt}, named(NamedKey::ArrowDown), Closed{}, {}},
      {"stale highlight closes", Open{0, 40}, named(NamedKey::Enter), Closed{}, {}},
      {"stale focused index closes", TitleFocused{5}, named(NamedKey::ArrowRight), Closed{}, {}},
  };
  for (const auto& c : cases) {
    MenuState state = c.before;
    const auto message = menu::key_navigation(state, menus, c.key);
    EXPECT_EQ(state, c.after) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

// With a single title, the wrap from 0 leads back to 0. An open menu still counts as switched, so
// the highlight on entry 1 is lost although the title index stays the same.
TEST(MenuKeyboard, SingleMenuLeftAndRightStayButClearHighlight) {
  const Menus menus{{"Only", std::nullopt, {item(1), item(2)}}};
  MenuState state = Open{0, 1};
  menu::key_navigation(state, menus, named(NamedKey::ArrowRight));
  EXPECT_EQ(state, MenuState(Open{0, std::nullopt}));
  state = TitleFocused{0};
  menu::key_navigation(state, menus, named(NamedKey::ArrowLeft));
  EXPECT_EQ(state, MenuState(TitleFocused{0}));
}

// Without menus no title index is valid. The letter is tried as well because the table above
// expects letters to leave a valid Open state alone, so the index check must not depend on the
// key.
TEST(MenuKeyboard, NoMenusClosesOnAnyKey) {
  const Menus none;
  for (MenuState state : {MenuState(TitleFocused{0}), MenuState(Open{0, 1}), MenuState(Closed{})}) {
    for (const Key& key : {named(NamedKey::Enter), Key::character("x")}) {
      // Each key needs a fresh copy; otherwise the second one would start from the Closed state
      // left by the first.
      MenuState s = state;
      EXPECT_EQ(menu::key_navigation(s, none, key), std::nullopt);
      EXPECT_EQ(s, MenuState(Closed{}));
    }
  }
}

// The messages are strings because a string moved out of its item would normally be left changed,
// whereas an int looks the same after a move.
TEST(MenuKeyboard, ChoosingCopiesTheMessageAndTheItemKeepsIt) {
  std::vector<menu::Menu<std::string>> menus(1);
  menus[0].title = "File";
  menus[0].entries.emplace_back(menu::MenuItem<std::string>{"Save", "Ctrl+S", "save", true});
  MenuState state = Open{0, 0};
  EXPECT_EQ(menu::key_navigation(state, menus, named(NamedKey::Enter)), "save");
  EXPECT_EQ(std::get<menu::MenuItem<std::string>>(menus[0].entries[0]).message, "save");
  // The menu is closed now, so the next Enter belongs to the application.
  EXPECT_EQ(menu::key_navigation(state, menus, named(NamedKey::Enter)), std::nullopt);
}

// The search begins after the given entry, or at the first one when none is given, and wraps. In
// menu 0 it passes 1 and 2 to get from 0 to 3, and goes from 3 around to 0; in menu 1 it skips the
// separator and stops at 1.
TEST(MenuNextSelectable, FindsTheNextEnabledItemOrKeepsTheCurrent) {
  const Menus menus = sample();
  EXPECT_EQ(menu::next_selectable(menus, 0, std::nullopt), 0u);
  EXPECT_EQ(menu::next_selectable(menus, 0, 0), 3u);
  EXPECT_EQ(menu::next_selectable(menus, 0, 3), 0u);
  EXPECT_EQ(menu::next_selectable(menus, 1, std::nullopt), 1u);
  EXPECT_EQ(menu::next_selectable(menus, 2, std::nullopt), std::nullopt);
  // Entry 1 is disabled, yet it is returned: with nothing selectable, the current value is kept as
  // it is.
  EXPECT_EQ(menu::next_selectable(menus, 2, 1), 1u);
}

struct PointerCase {
  const char* what;
  MenuState before;
  void (*apply)(MenuState&);
  MenuState after;
};

// These operations receive no menus, so hover_item cannot ask whether an entry is enabled. A
// highlight on a disabled entry, such as Open{0, 2}, is therefore a state that the keyboard code
// has to handle.
TEST(MenuPointer, OperationsTable) {
  // The mark for the keys changes what the pointer does. Pressing the title of an unmarked open
  // menu closes it, but pressing that of a marked one keeps it open, clears the highlight and
  // drops the mark. Hovering another title switches an unmarked menu and leaves a marked one
  // alone. A press outside the titles arrives as nullopt.
  const PointerCase cases[] = {
      {"press a closed title opens with none", Closed{},
       [](MenuState& s) { menu::press_title(s, 1); }, Open{1, std::nullopt}},
      {"press the open title closes", Open{1, 0}, [](MenuState& s) { menu::press_title(s, 1); },
       Closed{}},
      {"press a focused title opens with none", TitleFocused{1},
       [](MenuState& s) { menu::press_title(s, 1); }, Open{1, std::nullopt}},
      {"press another title switches", Open{0, 2}, [](MenuState& s) { menu::press_title(s, 1); },
       Open{1, std::nullopt}},
      {"press below the bar closes", Open{0, 2},
       [](MenuState& s) { menu::press_title(s, std::nullopt); }, Closed{}},
      {"hover another title while open switches", Open{0, 2},
       [](MenuState& s) { menu::hover_title(s, 2); }, Open{2, std::nullopt}},
      {"hover the same title keeps highlight", Open{0, 2},
       [](MenuState& s) { menu::hover_title(s, 0); }, Open{0, 2}},
      {"hover while closed changes nothing", Closed{},
       [](MenuState& s) { menu::hover_title(s, 2); }, Closed{}},
      {"hover while focused changes nothing", TitleFocused{0},
       [](MenuState& s) { menu::hover_title(s, 2); }, TitleFocused{0}},
      {"hover item while open highlights", Open{0, std::nullopt},
       [](MenuState& s) { menu::hover_item(s, 3); }, Open{0, 3}},
      {"hover item while closed nothing", Closed{}, [](MenuState& s) { menu::hover_item(s, 3); },
       Closed{}},
      {"close", Open{0, 1}, [](MenuState& s) { menu::close(s); }, Closed{}},
      {"focus bar", Closed{}, [](MenuState& s) { menu::focus_bar(s); }, TitleFocused{0}},
      {"open from the keys", Closed{}, [](MenuState& s) { menu::open_from_keys(s, 0); },
       Open{0, std::nullopt, true}},
      {"press the keys' title hands it to the pointer", Open{1, 2, true},
       [](MenuState& s) { menu::press_title(s, 1); }, Open{1, std::nullopt}},
      {"press another title over the keys' opens it for the pointer", Open{1, 2, true},
       [](MenuState& s) { menu::press_title(s, 0); }, Open{0, std::nullopt}},
      {"hover another title leaves the keys' menu", Open{1, 2, true},
       [](MenuState& s) { menu::hover_title(s, 0); }, Open{1, 2, true}},
  };
  for (const auto& c : cases) {
    MenuState state = c.before;
    c.apply(state);
    EXPECT_EQ(state, c.after) << c.what;
  }
}

// The item is disabled and has a hint, and the menu has a prefix, because a conversion could
// silently reset such fields to their defaults.
TEST(MenuMap, ConvertsMessagesAndKeepsEverythingElse) {
  std::vector<menu::Menu<int>> menus{
      {"File", "▸", {menu::MenuItem<int>{"Open…", "Ctrl+O", 4, false}, menu::Separator{}}}};
  // Doubling makes the callback's work visible: message 4 has to arrive as "8", not "4".
  auto mapped = menu::map_menus<std::string>(menus, [](int m) { return std::to_string(m * 2); });
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].title, "File");
  EXPECT_EQ(mapped[0].prefix, "▸");
  const auto& it = std::get<menu::MenuItem<std::string>>(mapped[0].entries[0]);
  EXPECT_EQ(it.label, "Open…");
  EXPECT_EQ(it.hint, "Ctrl+O");
  EXPECT_EQ(it.message, "8");
  EXPECT_FALSE(it.enabled);
  // A separator has to keep its place, or a highlight index valid for one list would name another
  // entry in the other.
  EXPECT_TRUE(std::holds_alternative<menu::Separator>(mapped[0].entries[1]));
}

}  // namespace menu_test
