// Tool locations in the shared setup: the look-ups, setting and removing fields with the
// objects they leave empty, adoption beside the user's own value, and the one location used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/json_print.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace setup_tools_test {

using setup_store::SetupDocument;

// A failed parse marks the test as failed but does not end it; the empty document returned then
// lets the remaining checks run.
SetupDocument parsed(const std::string& bytes) {
  auto document = setup_store::parse_document(bytes);
  EXPECT_TRUE(document) << document.error();
  return document ? std::move(*document) : SetupDocument{};
}

// One sample holds each shape a field can have: a text with spaces, a number, a blank text and the
// `managed` object. Everything but a text with content in it answers as if the field were absent,
// so callers need to handle only one kind of "not set".
TEST(SetupTools, LookUpsAnswerTrimmedTextsOnly) {
  const SetupDocument d = parsed(R"({"tools": {
    "acme": {"program": " /usr/bin/acme ", "flags": 3, "blank": "  ",
             "managed": {"program": "/opt/acme", "n": 1}}}})");
  EXPECT_EQ(setup_store::tool_setting(d, "acme", "program"), "/usr/bin/acme");
  EXPECT_EQ(setup_store::tool_setting(d, "acme", "flags"), std::nullopt) << "a number";
  EXPECT_EQ(setup_store::tool_setting(d, "acme", "blank"), std::nullopt);
  EXPECT_EQ(setup_store::tool_setting(d, "acme", "managed"), std::nullopt) << "an object";
  EXPECT_EQ(setup_store::tool_setting(d, "vice", "program"), std::nullopt);
  // The same field name gives different answers from the two look-ups, which shows that neither
  // falls back on the other.
  EXPECT_EQ(setup_store::managed_tool_setting(d, "acme", "program"), "/opt/acme");
  EXPECT_EQ(setup_store::managed_tool_setting(d, "acme", "n"), std::nullopt);
  // A document without any tools is a valid argument and needs no check beforehand.
  EXPECT_EQ(setup_store::tool_setting(SetupDocument{}, "acme", "program"), std::nullopt);
}

// Removal works upwards. Taking `program` out of `managed` leaves that object empty, so it goes,
// then `acme` goes, then `tools`, and the result is `{}`. It stops at the first object that still
// holds something, such as the user's own `program`. A missing value and a value of spaces both
// mean removal.
TEST(SetupTools, SettingAndRemovingLeaveNoEmptyObjects) {
  const struct {
    const char* what;
    std::string before;
    bool managed;
    std::optional<std::string_view> value;
    std::string after;
  } cases[] = {
      {"a first field creates the tool", "{}", false, " /bin/acme ",
       R"({"tools": {"acme": {"program": "/bin/acme"}}})"},
      {"removing the only field removes the tool and `tools`",
       R"({"x": 1, "tools": {"acme": {"program": "/bin/acme"}}})", false, std::nullopt,
       R"({"x": 1})"},
      {"a value of spaces removes the field", R"({"tools": {"acme": {"program": "a", "z": "b"}}})",
       false, "   ", R"({"tools": {"acme": {"z": "b"}}})"},
      {"a number is replaced", R"({"tools": {"acme": {"program": 5}}})", false, "/bin/acme",
       R"({"tools": {"acme": {"program": "/bin/acme"}}})"},
      {"a managed field on a tool with no object", R"({"tools": {}})", true, "/opt/acme",
       R"({"tools": {"acme": {"managed": {"program": "/opt/acme"}}}})"},
      {"clearing it again leaves no trace",
       R"({"tools": {"acme": {"managed": {"program": "/opt/acme"}}}})", true, std::nullopt, "{}"},
      {"clearing keeps the user's fields",
       R"({"tools": {"acme": {"program": "a", "managed": {"program": "/opt/acme"}}}})", true,
       std::nullopt, R"({"tools": {"acme": {"program": "a"}}})"},
      {"removing what is not there changes nothing", R"({"tools": {"acme": {"x": "1"}}})", true,
       std::nullopt, R"({"tools": {"acme": {"x": "1"}}})"},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh parse, so no row depends on the one before it.
    SetupDocument d = parsed(c.before);
    if (c.managed) {
      setup_store::set_managed_field(d, "acme", "program", c.value);
    } else {
      setup_store::set_tool_field(d, "acme", "program", c.value);
    }
    // The document holds the same data twice, as the whole object and as typed members, and a
    // setter must change both. The expected side comes from parsing the `after` text, so the
    // comparison also shows that the edited document equals one read from such a file.
    EXPECT_EQ(d.whole, parsed(c.after).whole) << c.what;
    EXPECT_EQ(d.tools, parsed(c.after).tools) << c.what << ": the typed members follow";
  }
}

// An offer is written only where the user has no usable text, so a number or a blank field gives
// way to it. Both sides are trimmed before they are compared: `"/bin/acme"` against `"  /bin/acme
// "` is the same, while `" /x "` is reported as differing with the value `/x`. A blank offer
// writes nothing.
TEST(SetupTools, AdoptionNeverOverridesTheUser) {
  const struct {
    const char* what;
    std::string field;  // JSON of tools.acme.program, or "" when absent
    std::string offered;
    setup_store::ToolAdoption answer;
    std::optional<std::string> after;
  } cases[] = {
      {"no field", "", " /bin/acme ", setup_store::Adopted{}, "/bin/acme"},
      {"a number", "5", "/bin/acme", setup_store::Adopted{}, "/bin/acme"},
      {"a blank field", R"("  ")", "/bin/acme", setup_store::Adopted{}, "/bin/acme"},
      {"the same without spaces", R"("/bin/acme")", "  /bin/acme ", setup_store::AlreadySame{},
       "/bin/acme"},
      {"another text with spaces", R"(" /x ")", "/bin/acme", setup_store::Differs{"/x"}, "/x"},
      {"a blank offer", "", "   ", setup_store::AlreadySame{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // `field` is pasted in as raw JSON, which lets a row use the number 5 as well as a quoted
    // text.
    SetupDocument d =
        parsed(c.field.empty() ? "{}" : R"({"tools": {"acme": {"program": )" + c.field + "}}}");
    const auto answer = setup_store::adopt_tool_field(d, "acme", "program", c.offered);
    // The index tells only which of the answers came back; the value inside `Differs` is compared
    // below.
    EXPECT_EQ(answer.index(), c.answer.index()) << c.what;
    if (const auto* differs = std::get_if<setup_store::Differs>(&answer)) {
      EXPECT_EQ(differs->current, std::get<setup_store::Differs>(c.answer).current) << c.what;
    }
    // This look-up trims, so for the row with `" /x "` it shows that the user's value is still in
    // force, not whether its spaces were kept in the document.
    EXPECT_EQ(setup_store::tool_setting(d, "acme", "program"), c.after) << c.what;
  }
}

// The user's value is taken without asking about the managed one, so a vanished managed file is an
// error only when it would have been used.
TEST(SetupTools, TheUserWinsAndAManagedLocationMustStillExist) {
  auto folder = platform::files::make_private_folder("setup-tools-test");
  ASSERT_TRUE(folder);
  const std::string present = *folder + "/acme";
  // The file is empty and gets no execute permission, so existence alone is enough for a managed
  // location.
  std::ofstream(present) << "";
  const std::string gone = *folder + "/gone/acme";
  // The answer, or "error: " and its text.
  const auto resolve = [](std::optional<std::string> user,
                          std::optional<std::string> managed) -> std::optional<std::string> {
    // This folds three outcomes into one optional text that can be compared directly: a location,
    // no location, or an error with its message.
    auto answer = setup_store::resolve_tool_path("acme", user, managed, "Machine");
    if (!answer) return "error: " + answer.error();
    return *answer;
  };
  // The managed location is gone here, yet no error appears, because the user's value decides
  // first.
  EXPECT_EQ(resolve("/usr/bin/acme", gone), std::optional<std::string>("/usr/bin/acme"));
  EXPECT_EQ(resolve(std::nullopt, present), std::optional<std::string>(present));
  EXPECT_EQ(resolve("  ", present), std::optional<std::string>(present));
  // With neither value set the answer is a success without a location, which callers must tell
  // apart from the error below.
  EXPECT_EQ(resolve(std::nullopt, std::nullopt), std::optional<std::string>());
  EXPECT_EQ(resolve(std::nullopt, " "), std::optional<std::string>());
  EXPECT_EQ(resolve(std::nullopt, gone),
            "error: acme: Tollix installed it at " + gone +
                ", which no longer exists \u2014 reinstall it in Tollix or set "
                "its path in Settings \u25B8 Machine");
  // There is no fixture in this file, so the test removes its folder itself.
  static_cast<void>(platform::files::remove_tree(*folder));
}

// `managed` is the key under which the installed locations are nested, so a user field of that
// name would take the place of that object. The setter ends the process instead of returning an
// error, which makes this a rule for callers and not an answer to handle.
TEST(SetupToolsDeath, ManagedIsNoUserField) {
  SetupDocument d;
  // The call runs in a child process, so its abort does not end the test program. The text is
  // matched against what the child printed to standard error.
  EXPECT_DEATH(setup_store::set_tool_field(d, "acme", "managed", "x"),
               "`managed` is a reserved tool key");
}

}  // namespace setup_tools_test
