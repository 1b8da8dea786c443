// The Settings page of a File Manager with its own window, driven through its view and the real
// loop: a location chosen through the host's picker and saved into a real shared setup file, and
// a save the store refuses showing the store's text on the page.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace settings_page_e2e_test {

using Screen = toolkit::testing::Screen<app::FileManagerMessage>;
namespace message = app::message;

class SettingsPageLoop : public run_fixture::RunMessages {
 protected:
  std::string setup_file() { return local_fixture::real(folder.path()) + "/setup.json"; }
  // The window's tree for the state as it is now.
  toolkit::Element<app::FileManagerMessage> drawn() {
    toolkit::testing::ensure_gui();
    view::Root r = view::root(fm());
    auto layers = toolkit::stack<app::FileManagerMessage>().push(std::move(r.base));
    if (r.overlay) layers = std::move(layers).push(std::move(*r.overlay));
    return layers;
  }
  std::unique_ptr<Screen> screen() {
    return std::make_unique<Screen>(drawn(),
                                    toolkit::Size{fm().layout_size[0], fm().layout_size[1]});
  }
  // What the view sent, handed to the loop as the window would.
  void deliver(Screen& s) {
    for (auto& m : s.messages()) send(std::move(m));
  }
};

TEST_F(SettingsPageLoop, ALocationChosenSavedAndASaveRefused) {
  run_fixture::ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  boot();
  send(message::ShowDialog{1});  // Help ▸ Settings…
  send(message::SettingsSection{2});
  auto page = screen();
  ASSERT_TRUE(page->find_text("C64 \u2014 VICE"));

  // The first "Choose…" is VICE's program: a file picker the test answers.
  ASSERT_TRUE(page->click_text("Choose\u2026"));
  deliver(*page);
  ASSERT_TRUE(settle([&] { return host.pickers.size() == 1; }));
  EXPECT_EQ(host.pickers[0].dialog.kind, toolkit::PickKind::OpenFile);
  host.pickers[0].answer({bin + "/x64sc"});
  ASSERT_TRUE(settle([&] {
    return fm().run.emulator_settings.tool_edits.contains({"vice-x64sc", "program"});
  }));

  page = screen();
  ASSERT_TRUE(page->click_text("Save"));
  deliver(*page);
  EXPECT_EQ(fm().notices.back(), (app::Notice{"Emulator locations saved.", 0}));
  auto saved = setup_store::load(setup_file());
  ASSERT_TRUE(saved);
  EXPECT_EQ(setup_store::tool_setting(*saved, "vice-x64sc", "program"), bin + "/x64sc");

  // Typed into Xemu's field and sent with Return while the store cannot take the lock.
  const std::string lock = setup_file() + ".lock";
  ::unlink(lock.c_str());
  ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
  page = screen();
  ASSERT_TRUE(page->click_id("fm-tool-xemu-xmega65-program"));
  // Each key's edit reaches the state before the next key, as in the window.
  for (char c : std::string("/opt/xmega65")) {
    page->type(std::string(1, c));
    deliver(*page);
    page->rebuild(drawn());
  }
  EXPECT_EQ(fm().run.emulator_settings.tool_edits.at({"xemu-xmega65", "program"}), "/opt/xmega65");
  page->key(toolkit::NamedKey::Enter);
  deliver(*page);
  ASSERT_TRUE(fm().run.emulator_settings.error);
  const std::string refused = *fm().run.emulator_settings.error;
  EXPECT_TRUE(refused.starts_with("could not write the setup file " + setup_file() + ": "))
      << refused;
  page = screen();
  EXPECT_TRUE(page->find_text(refused)) << "shown on the page";
  ASSERT_TRUE(page->click_text("Save"));
  EXPECT_TRUE(page->messages().empty()) << "Save stays off while the error stands";
  ASSERT_TRUE(zqm_ui::testing::save_shot(page->image(), "fm_settings_save_refused.png"));
}

TEST_F(SettingsPageLoop, HelpSettingsOpensThePageOnItsSections) {
  surface = app::SurfaceKind::OwnWindow;
  boot();
  auto page = screen();
  ASSERT_TRUE(page->click_text("Help"));
  deliver(*page);
  page = screen();
  const auto item = page->find_text("Settings\u2026");
  ASSERT_TRUE(item);
  ASSERT_TRUE(page->click_text("Settings\u2026"));
  deliver(*page);
  EXPECT_EQ(fm().overlay, 1);
  page = screen();
  const auto emulators = page->find_text("Emulators");
  ASSERT_TRUE(emulators);
  ASSERT_TRUE(page->click_text("Emulators"));
  deliver(*page);
  EXPECT_EQ(fm().settings_section, 2);
  EXPECT_TRUE(fm().run.emulator_settings.setup) << "the locations were read";
}

}  // namespace settings_page_e2e_test
