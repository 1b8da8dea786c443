// The tool setting field row of the Settings pages, painted offscreen: the required tag, the
// inherited hint, an own value, the label column, and what its input and button send.
#include "tollix/src/app/settings/settings_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tollix/src/app/message.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/tests/app/drawn_text.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/json/value.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace settings_view_test {

using tollix_app::WorkbenchMessage;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;
using zqm::json::Value;
namespace message = tollix_app::message;

// The file field of the tests: its kind gives the row a Browse button, and the fourth value, true,
// makes the field required. kDefines below is the counterpart, a text field that is not required.
const toolchains::SettingField kProgram{"program", "ACME assembler", toolchains::SettingKind::File,
                                        true, false};
const toolchains::SettingField kDefines{"define", "Defines", toolchains::SettingKind::Text, false,
                                        true};

// Settings in which acme is the one tool and holds the one key. The value comes in as JSON rather
// than as text, so a test can also store a number or an array under the key.
project::SettingsMap with_value(std::string_view key, Value value) {
  return {{"acme", Value(zqm::json::Object{{std::string(key), std::move(value)}})}};
}

using tollix_test::drawn_text;

// The row on the theme's background, as the page draws it.
tollix_app::Element on_page(tollix_app::Element row, const theme::ResolvedTheme& th) {
  // The padding of 12 stays the same at both scales. The check of the input's position further
  // down counts on it.
  return tollix_app::Element(toolkit::container(std::move(row))
                                 .padding(toolkit::Padding::all(12))
                                 .width(toolkit::Length::fill())
                                 .height(toolkit::Length::fill())
                                 .style(view_styles::background(th.bg)));
}

// The text is handed back untrimmed, spaces included. A missing tool, a missing key and a tool
// entry that is not an object all come out as an empty text.
TEST(ToolFieldRow, OwnValueTextOfEachKindOfEntry) {
  EXPECT_EQ(settings::own_value_text({}, "acme", "program"), "");
  EXPECT_EQ(
      settings::own_value_text(with_value("program", Value(" /opt/acme ")), "acme", "program"),
      " /opt/acme ")
      << "a string shows as it is";
  // The type is spelled out so that the value is built from a 64-bit integer; a bare 3 would be an
  // int.
  EXPECT_EQ(
      settings::own_value_text(with_value("program", Value(std::int64_t{3})), "acme", "program"),
      "3");
  EXPECT_EQ(settings::own_value_text(
                with_value("program", Value(zqm::json::Array{Value("a"), Value(true)})), "acme",
                "program"),
            "[ \"a\", true ]")
      << "other values show as their JSON text on one line";
  EXPECT_EQ(settings::own_value_text(with_value("other", Value("x")), "acme", "program"), "");
  EXPECT_EQ(settings::own_value_text({{"acme", Value("not an object")}}, "acme", "program"), "");
}

// The second case stores two spaces: the row treats them as no own value and shows the inherited
// hint, although own_value_text would return them as they are. An inherited value also takes away
// the required tag. In the third case the inherited value is still passed in, but the own value
// hides its hint.
TEST(ToolFieldRow, ThreeStatesPaintedWithTheirTagAndHint) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  const settings::InheritedValue shared{"/usr/bin/acme", "Shared setup"};
  const struct {
    const char* shot;
    project::SettingsMap settings;
    std::optional<settings::InheritedValue> inherited;
    bool tag;
    bool hint;
  } cases[] = {
      {"tool-field-required.png", {}, std::nullopt, true, false},
      {"tool-field-inherited.png", with_value("program", Value("  ")), shared, false, true},
      {"tool-field-own-value.png", with_value("program", Value("/opt/acme/bin/acme")), shared,
       false, false},
  };
  // The screen's height follows the scale, 90 and then 135, so the larger row has room.
  for (const float scale : {1.0f, 1.5f}) {
    for (const auto& c : cases) {
      Screen screen(on_page(settings::tool_field_row(true, "acme", kProgram, c.settings,
                                                     c.inherited, scale, th),
                            th),
                    {640, 90 * scale});
      const std::string drawn = drawn_text(screen);
      EXPECT_NE(drawn.find("ACME assembler"), std::string::npos) << c.shot;
      EXPECT_NE(drawn.find("Browse\u2026"), std::string::npos) << c.shot;
      // Comparing two truth values covers both directions: the tag has to be there in the first
      // case and absent in the others. The hint is checked the same way.
      EXPECT_EQ(drawn.find("required") != std::string::npos, c.tag) << c.shot << drawn;
      EXPECT_EQ(drawn.find("Shared setup: /usr/bin/acme") != std::string::npos, c.hint)
          << c.shot << drawn;
      const auto input = screen.find(settings::tool_field_input_id("acme", "program"));
      ASSERT_TRUE(input) << c.shot;
      // At scale 1 the input starts no further left than 12 + 152 - 0.5 = 163.5, at 1.5 no further
      // left than 12 + 228 - 0.5 = 239.5. The outer 12 is the page's padding; the inner one grows
      // with the column. The half pixel allows for rounding.
      EXPECT_GE(input->x, 12 + (140 + 12) * scale - 0.5f) << "the label column is 140 × scale";
      // Both scales use the same file names, so a picture saved at 1.5 would overwrite the one
      // taken at 1.
      if (scale == 1.0f) zqm_ui::testing::save_shot(screen.image(), c.shot);
    }
  }
}

// The row's first argument decides which message family it sends: with false typing gives
// ToolSettingEdited, with true the button gives BrowseTargetSetting.
TEST(ToolFieldRow, TextFieldsHaveNoBrowseAndEachPageSendsItsOwnMessages) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  {
    Screen screen(settings::tool_field_row(false, "acme", kDefines, {}, std::nullopt, 1, th),
                  {640, 60});
    EXPECT_EQ(drawn_text(screen).find("Browse"), std::string::npos);
    EXPECT_EQ(drawn_text(screen).find("required"), std::string::npos) << "not a required field";
    // The click puts the focus into the input, so that the typed letter lands there. It must send
    // nothing itself: after both steps exactly one message is expected.
    ASSERT_TRUE(screen.click_id(settings::tool_field_input_id("acme", "define")));
    screen.type("X");
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* edited = std::get_if<message::ToolSettingEdited>(&sent[0]);
    ASSERT_TRUE(edited);
    // One joined text compares tool, field and value at once, and a failure prints all three.
    EXPECT_EQ(edited->tool + "/" + edited->field + "=" + edited->text, "acme/define=X");
  }
  Screen screen(settings::tool_field_row(true, "acme", kProgram, {}, std::nullopt, 1, th),
                {640, 60});
  ASSERT_TRUE(screen.click_text("Browse\u2026"));
  const auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* browse = std::get_if<message::BrowseTargetSetting>(&sent[0]);
  ASSERT_TRUE(browse);
  EXPECT_EQ(browse->tool + "/" + browse->field, "acme/program");
}

}  // namespace settings_view_test
