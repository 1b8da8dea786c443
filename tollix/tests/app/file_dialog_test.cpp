// The picker behind a tool setting's Browse…: which dialog each field of the toolchains and
// run targets opens and with what title, the fields and names that open none and answer none
// at once, and the path or nothing that comes back.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/tests/app/support.hpp"

namespace file_dialog_test {

using Picked = std::optional<std::filesystem::path>;

// Every answer the task gives, with the loop stand-in's pickers answering `answer`.
std::vector<Picked> answers(tollix_test::Picker& picker, const std::string& id,
                            const std::string& key) {
  std::vector<Picked> out;
  dialogs::file_dialog_message(id, key).start(
      picker, [&](std::any value) { out.push_back(std::any_cast<Picked>(value)); });
  return out;
}

TEST(FileDialog, EachFieldOpensThePickerThatFitsItTitledWithItsLabel) {
  const struct {
    const char* id;
    const char* key;
    std::optional<toolkit::PickKind> kind;  // none: no picker opens
    const char* title;
  } cases[] = {
      {"acme", "program", toolkit::PickKind::OpenFile, "ACME assembler"},
      {"kickassembler", "jar", toolkit::PickKind::OpenFile, "KickAssembler .jar"},
      {"vbcc", "root", toolkit::PickKind::Folder, "vbcc directory (VBCC)"},
      {"vice-x64sc", "program", toolkit::PickKind::OpenFile, "VICE x64sc"},
      {"fs-uae", "deploy_dir", toolkit::PickKind::Folder, "Deploy directory (mounted volume)"},
      {"acme", "define", std::nullopt, ""},           // a list field takes no path
      {"c64-ultimate", "machine", std::nullopt, ""},  // nor does a machine name
      {"acme", "root", std::nullopt, ""},             // another tool's key
      {"acme", "", std::nullopt, ""},
      {"nosuch", "program", std::nullopt, ""},  // no toolchain, no run target
      {"ACME", "program", std::nullopt, ""},    // ids are exact
      {"", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.key);
    for (const Picked& chosen : {Picked{"/opt/tools/x"}, Picked{}}) {
      tollix_test::Picker picker;
      picker.answer = chosen;
      const std::vector<Picked> got = answers(picker, c.id, c.key);
      ASSERT_EQ(got.size(), 1u) << "one answer, picker or not";
      if (!c.kind) {
        EXPECT_TRUE(picker.shown.empty());
        EXPECT_EQ(got[0], std::nullopt);
        continue;
      }
      ASSERT_EQ(picker.shown.size(), 1u);
      EXPECT_EQ(picker.shown[0].kind, *c.kind);
      EXPECT_EQ(picker.shown[0].title, c.title);
      EXPECT_EQ(picker.shown[0].start_folder, std::nullopt);
      EXPECT_EQ(got[0], chosen) << "the chosen path, or none when cancelled";
    }
  }
}

}  // namespace file_dialog_test
