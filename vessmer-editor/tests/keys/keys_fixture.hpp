// A window over one small document with a file, and key presses as the GUI layer reports
// them, for the routing tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace keys_test {

using namespace editor_app;
using toolkit::KeyPressed;
using toolkit::Modifiers;
using toolkit::NamedKey;

inline constexpr Modifiers kNone{};
inline constexpr Modifiers kCtrl{.control = true};
inline constexpr Modifiers kShift{.shift = true};
inline constexpr Modifiers kCtrlShift{.shift = true, .control = true};
inline constexpr Modifiers kAlt{.alt = true};
inline constexpr Modifiers kLogo{.logo = true};

inline EditorApp window(std::string_view text = "alpha beta") {
  auto doc = vessmer_text::TextDocument::create(text);
  EXPECT_TRUE(doc.has_value());
  EditorApp app =
      new_app(std::move(*doc), Path("/w/a.txt"), std::make_unique<editor_test::NoSyntax>());
  app.keymap_profile = 0;
  return app;
}

inline KeyPressed named_key(NamedKey k, Modifiers m = kNone) {
  KeyPressed press;
  press.key = toolkit::Key::named(k);
  press.modified_key = press.key;
  press.modifiers = m;
  return press;
}

// A character key; it types its character unless Ctrl, Alt or Logo is held.
inline KeyPressed char_key(std::string c, Modifiers m = kNone) {
  KeyPressed press;
  press.key = toolkit::Key::character(c);
  press.modified_key = press.key;
  press.modifiers = m;
  if (!m.control && !m.alt && !m.logo) press.text = c;
  return press;
}

inline Task key(EditorApp& app, KeyPressed press) {
  return update(app, message::Event{InputEvent{std::move(press)}});
}

// Types each character of `s` as its own key.
inline void type(EditorApp& app, std::string_view s) {
  for (char c : s) static_cast<void>(key(app, char_key(std::string(1, c))));
}

using app_fixture::run;

inline std::size_t count_panes(const EditorApp& app) {
  std::vector<PaneId> ids;
  if (const PaneTree* tree = app.tabs.active_tab().content.tree())
    panel::collect_leaf_ids(*tree, ids);
  return ids.size();
}

inline std::string text_of(const EditorApp& app) {
  return focused_document(app).text()->text().to_string();
}

}  // namespace keys_test
