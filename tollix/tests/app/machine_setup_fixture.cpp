/*
 * Gives a test workbench its own setup file under the test's home folder and short ways to drive
 * the wizard over it. A message given to the fixture goes through update, and whatever messages
 * the resulting work yields go the same way until none are left. The helpers read and write the
 * file at the workbench's shared setup path, so they see the same bytes as the wizard, and they
 * need SetUp to have set that path first.
 */
#include "tollix/tests/app/machine_setup_fixture.hpp"

#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"

namespace tollix_test {

namespace {

class FileSources final : public setup::WizardSources {
 public:
  std::expected<setup_store::SetupDocument, std::string> load_setup(
      const std::filesystem::path& path) override {
    auto document = setup_store::load(path);
    if (!document) return std::unexpected(document.error().text());
    return std::move(*document);
  }
  std::expected<jobs::Receiver<discovery::Findings>, std::string> start_tool_search(
      const std::filesystem::path&) override {
    auto [sender, receiver] = jobs::channel<discovery::Findings>();
    // Nothing is ever sent. The sender is kept so that the channel does not lose its sending end
    // when this function returns, which leaves the search pending.
    senders.push_back(std::move(sender));
    return std::move(receiver);
  }
  std::expected<std::filesystem::path, std::string> find_c_compiler() override {
    // A fixed failure keeps the result the same whether or not the host has a compiler.
    return std::unexpected("no C compiler here");
  }
  std::vector<jobs::Sender<discovery::Findings>> senders;
};

}  // namespace

void MachineSetup::SetUp() {
  WorkbenchTest::SetUp();
  setup::use_sources_for_tests(std::make_shared<FileSources>());
  wb().shared_setup_path = home_ / "shared" / "config.json";
}
void MachineSetup::TearDown() {
  // The sources are set outside the fixture object, so they are replaced here and do not carry
  // over into the next test.
  setup::use_sources_for_tests(nullptr);
  WorkbenchTest::TearDown();
}
void MachineSetup::run(tollix_app::WorkbenchMessage m) {
  // Depth first: if the update yields A and then B, A and everything that follows from it are
  // handled before B.
  for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
}
setup::SetupWizard& MachineSetup::wizard() {
  return *wb().setup_wizard;
}
void MachineSetup::open(const std::string& kind) {
  run(tollix_app::message::SetUpMachineKind{kind});
  // A failed assertion leaves only this helper, and the caller runs on, so wizard() must not be
  // used after a failure here. The status text is printed because it may say why no wizard opened.
  ASSERT_TRUE(wb().setup_wizard) << (wb().status ? wb().status->text : "");
}
setup_store::SetupDocument MachineSetup::document() {
  auto loaded = setup_store::load(wb().shared_setup_path);
  EXPECT_TRUE(loaded) << loaded.error().text();
  // After a failed load the test goes on with an empty document, with the failure already
  // recorded.
  return loaded ? std::move(*loaded) : setup_store::SetupDocument{};
}
std::string MachineSetup::file_bytes() {
  std::ifstream in(wb().shared_setup_path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}
void MachineSetup::add_machine(setup_store::MachineKind kind, const std::string& name,
                               std::optional<std::string> address) {
  auto added = shared_setup::update_setup(
      wb().shared_setup_path,
      [&](setup_store::SetupDocument& d) -> std::expected<void, setup_store::SetupError> {
        auto id = setup_store::add_machine(d, kind, name, address);
        // The error leaves through update_setup, so the assertion below can print it. The new
        // machine's id is dropped.
        if (!id) return std::unexpected(id.error());
        return {};
      });
  ASSERT_TRUE(added) << added.error().text();
}
void MachineSetup::write_setup(const std::string& text) {
  std::filesystem::create_directories(wb().shared_setup_path.parent_path());
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read at once. Earlier contents are replaced, and the text is written unchecked, so it
  // may be malformed on purpose.
  std::ofstream(wb().shared_setup_path, std::ios::binary) << text;
}
std::optional<setup_store::SetupMachine> MachineSetup::default_of(setup_store::MachineKind kind) {
  return setup_store::default_machine(document(), kind);
}
tollix_app::StatusLine MachineSetup::status() {
  // With no status set, a comparison gets a printable value instead of reading an empty optional.
  return wb().status.value_or(tollix_app::StatusLine{"(none)", 9});
}

tollix_app::StatusLine info(std::string text) {
  return {std::move(text), tollix_app::kInfo};
}
tollix_app::StatusLine failure(std::string text) {
  return {std::move(text), tollix_app::kError};
}

}  // namespace tollix_test
