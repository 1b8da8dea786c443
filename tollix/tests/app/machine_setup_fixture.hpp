// A workbench whose setup wizard reads the test's own shared setup file, for the tests of the
// wizard's machine checks: its tool search never answers, and helpers read the file back and add
// machines to it. The bodies are in machine_setup_fixture.cpp.
#pragma once

#include <optional>
#include <string>

#include "tollix/tests/app/support.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace setup {
class SetupWizard;
}

namespace tollix_test {

class MachineSetup : public tollix_test::WorkbenchTest {
 protected:
  // The wizard's sources read the test's real shared setup file; the tool search never answers.
  void SetUp() override;
  void TearDown() override;
  void run(tollix_app::WorkbenchMessage m);
  setup::SetupWizard& wizard();
  void open(const std::string& kind);
  // The shared setup as it is on disk now.
  setup_store::SetupDocument document();
  std::string file_bytes();
  void add_machine(setup_store::MachineKind kind, const std::string& name,
                   std::optional<std::string> address);
  void write_setup(const std::string& text);
  std::optional<setup_store::SetupMachine> default_of(setup_store::MachineKind kind);
  tollix_app::StatusLine status();
};

tollix_app::StatusLine info(std::string text);
tollix_app::StatusLine failure(std::string text);

}  // namespace tollix_test
