// Row menus drawn offscreen over a real folder: a folder's, a D64's while its first bytes are
// read and once they are, and a SID tune's on a C64 Ultimate, each with its reasons and notes
// on their second lines. Pictures for people to look at go into the build's shots folder.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"
#include "vessmer-file-manager/tests/memory_provider.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace row_menu_views_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;
namespace context = app::context;

using root_view::drawn;

// PATH is a folder with no emulators in it, so the run items say what is not set up.
class RowMenuPictures : public ::testing::Test {
 protected:
  // Builds the state by hand rather than booting the app: files first, then the provider and
  // router, then both panes. The listings are taken synchronously at the end, so a file written
  // after them would not be a row until the pane is listed again.
  RowMenuPictures() : root(local_fixture::real(folder.path()) + "/disks") {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned. An
    // unset PATH leaves saved_path empty, which the destructor tells apart from a PATH set to
    // nothing.
    if (const char* old = std::getenv("PATH")) saved_path = old;
    ::setenv("PATH", (local_fixture::real(folder.path())).c_str(), 1);
    ::mkdir(root.c_str(), 0700);
    ::mkdir((root + "/demos").c_str(), 0700);
    platform::testing::write_text(root + "/game.d64", std::string(174848, '\0'));
    platform::testing::write_text(root + "/readme.txt", "hello\n");

    // One provider object serves both as the local provider and as the router's, so both see the
    // same folder.
    auto local = std::make_shared<local::LocalProvider>(local_fixture::kLocal);
    fm.local_provider = local;
    fm.router = std::make_shared<router::ProviderRouter>(local);
    fm.keychain = keychain::unsupported();
    // Nothing in this fixture writes this file, and it lies beside root rather than in it, so it
    // never shows up as a row. It also keeps the pictures independent of the setup of whoever runs
    // the tests.
    fm.setup_path = local_fixture::real(folder.path()) + "/setup.json";
    fm.theme = theme::neon_retro();
    // No pointer event is sent in these tests, so the place where the menu opens has to be set
    // here.
    fm.cursor_position = {260, 150};
    const provider::ProviderLocation here = *local::location_for_path(local_fixture::kLocal, root);
    fm.left = pane::make(here);
    pane::apply_listing(fm.left, *local->list(here.id));
    fm.right = pane::make(here);
    pane::apply_listing(fm.right, *local->list(here.id));
  }
  // The environment belongs to the whole process, so without this the tests that run later would
  // search the temporary folder for programs.
  ~RowMenuPictures() override {
    if (saved_path) {
      ::setenv("PATH", saved_path->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

  // Reads the left pane's location at the time of the call, so it suits rows of root only while
  // that pane still shows root. The SID test moves the pane elsewhere and builds its id itself.
  provider::EntryId row(const std::string& name) const {
    return {fm.left.location.id, root + "/" + name};
  }
  // Sends the message for opening a row's menu from the left pane; what it leaves in fm is what
  // picture draws.
  void open_on(const provider::EntryId& id) {
    // The head read's task is dropped: the tests answer it themselves.
    static_cast<void>(app::file_manager_update(fm, m::Open{context::OpenOnRow{id, Side::Left}}));
  }
  // Plays the end of the read that open_on dropped, with bytes the test picks. Call it after
  // open_on with the same id.
  void answer(const provider::EntryId& id, std::string head) {
    static_cast<void>(
        app::file_manager_update(fm, m::Open{context::HeadRead{id, std::move(head)}}));
  }
  // Draws fm afresh on each call. Missing texts are only expected, so all of them are reported and
  // the picture is still saved; the assert on saving leaves this helper, not the calling test.
  void picture(const char* name, const std::vector<std::string>& shown) {
    Screen screen(drawn(fm), {fm.layout_size[0], fm.layout_size[1]});
    for (const std::string& text : shown) EXPECT_TRUE(screen.find_text(text)) << text;
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string(name) + ".png"));
  }

  // Must stay above root: members are initialised in the order they are declared, and root is
  // built from this folder's path. It is also destroyed after fm.
  platform::testing::TempFolder folder;
  std::string root;
  std::optional<std::string> saved_path;
  FileManager fm;
};

TEST_F(RowMenuPictures, AFolderAndADiskImageBeforeAndAfterItsRead) {
  open_on(row("demos"));
  picture("fm_row_menu_folder", {"Open", "double-click", "Open with Default App", "Rename\u2026",
                                 "Copy to the Other Pane", "Move to the Other Pane"});

  // Opened without closing the folder's menu, so this also covers one menu taking the place of
  // another.
  open_on(row("game.d64"));
  // Has to be drawn before answer, since the waiting line belongs to the time before the first
  // bytes arrive.
  picture("fm_row_menu_d64_reading", {"Open", "Run", "Ctrl+R", "Reading the file\u2026"});

  // A head is shorter than the file: 8192 bytes here against the 174848 written by the fixture.
  answer(row("game.d64"), std::string(8192, '\0'));
  picture("fm_row_menu_d64",
          {"Run in VICE", "VICE is not set up yet \u2014 this offers Set up\u2026",
           "Run on C64 Ultimate", "Alt+double-click",
           "No C64 Ultimate saved yet \u2014 this offers Set up\u2026", "Open in Hex Viewer"});
}

TEST_F(RowMenuPictures, ASidTuneOnAC64Ultimate) {
  using C = provider::LocationCapability;
  // The capabilities shape the menu: DeletePermanently is among them, and the picture below looks
  // for that item. The provider lives in memory, so no machine is contacted.
  auto ultimate = std::make_shared<memory_provider::MemoryProvider>(
      provider::Capabilities{C::Browse, C::Read, C::Write, C::Rename, C::CopyInto, C::MoveInto,
                             C::DeletePermanently},
      provider::ProviderId{"ultimate:127.0.0.1"}, provider::LocationKind::Retro);
  ultimate->add("", "Commando.sid", "PSID");
  // The fixture's router was built with the local provider alone, so this one is added before any
  // message names an entry of it.
  fm.router->register_provider(ultimate);
  const provider::ProviderLocation there = *ultimate->location(ultimate->root());
  pane::navigate_to(fm.left, there);
  pane::apply_listing(fm.left, *ultimate->list(there.id));
  // Built from the same parent and name as the add above, so that it names the row in the listing.
  const provider::EntryId tune{ultimate->root(),
                               memory_provider::MemoryProvider::child("", "Commando.sid")};
  // The menu stands where the pointer was, kept inside the area near its right edge.
  fm.cursor_position = {1040, 600};
  open_on(tune);
  answer(tune, "PSID");
  picture("fm_row_menu_sid_ftp",
          {"Play in emulator", "Local SID playback is not configured", "Run on C64 Ultimate",
           "Only a file on this computer runs on a machine yet",
           "Only a file on this computer opens in another app", "Delete permanently"});
}

}  // namespace row_menu_views_test
