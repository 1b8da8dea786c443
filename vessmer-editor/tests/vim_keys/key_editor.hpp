// An editor window in the Vim profile over one text document, driven by typed keys through the
// editor's update and read back in the caret notation.
#pragma once

#include <string>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"
#include "vessmer-editor/tests/vim_keys/key_editor_base.hpp"

namespace vim_keys_test {

struct KeyEditor : editor_test::MarkedEditor {
  using MarkedEditor::MarkedEditor;

  // The tasks the keys return (dialogs, clipboard) are dropped unrun.
  void type(std::string_view keys) {
    for (auto& press : parse_keys(keys))
      (void)editor_app::update(app, editor_app::message::Event{editor_app::InputEvent{press}});
  }

  std::uint8_t mode() { return pane().mode; }
  std::string status() { return app.status ? app.status->text : std::string{}; }
  std::string unnamed() {
    const auto& value = app.registers.unnamed();
    if (!value) return "<empty>";
    return value->text + (value->linewise ? "<lines>" : "");
  }
};

}  // namespace vim_keys_test
