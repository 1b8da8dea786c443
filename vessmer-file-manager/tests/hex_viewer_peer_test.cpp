// The hex viewer opened through its message on files of the other places it reads: a file
// inside a D64 that cc1541 made, and files on a C64 Ultimate stood in for by pyftpdlib on
// 127.0.0.1, one of whose reads breaks off halfway.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"

namespace hex_viewer_peer_test {

using app::Side;
namespace m = app::message;
namespace content = app::hex_content;

class HexViewerElsewhere : public fm_loop::FileManagerLoop {
 protected:
  // Puts the right side's cursor on its row of that name and opens the viewer there; the
  // viewer's content once the read answered.
  const app::HexViewer::Content* open_right(const std::string& name) {
    const provider::ProviderEntry* row = nullptr;
    for (const auto& e : pane(Side::Right).entries)
      if (e.display_name == name) row = &e;
    EXPECT_NE(row, nullptr) << name;
    if (row == nullptr) return nullptr;
    send(m::RowClicked{Side::Right, row->id});
    send(m::OpenHexViewer{app::hex::OpenOn{Side::Right}});
    EXPECT_TRUE(fm().hex_viewer.has_value());
    if (!fm().hex_viewer) return nullptr;
    EXPECT_EQ(fm().hex_viewer->title, name);
    EXPECT_TRUE(settle(
        [&] { return !std::holds_alternative<content::Reading>(fm().hex_viewer->content); }));
    return &fm().hex_viewer->content;
  }
};

TEST_F(HexViewerElsewhere, AFileInsideAD64MadeByCc1541) {
  const std::string program = ultimate_fixture::bytes_of(3000, 7);
  image_tools::write_bytes(root + "/hello.prg", program);
  const std::string image = root + "/peer.d64";
  const auto made = image_tools::run(
      "cc1541", {"-q", "-n", "PEER", "-f", "hello", "-w", root + "/hello.prg", image});
  ASSERT_EQ(made.status.exit_code, 0) << made.output << made.error;
  auto disk =
      cbm_image::open_host_image(provider::ProviderId{std::string(cbm_image::kProviderId)}, image);
  ASSERT_TRUE(disk.has_value()) << disk.error().message;
  boot(std::nullopt, *disk);
  // cc1541 writes the name in PETSCII, which lists as upper case.
  const auto* shown = open_right("HELLO");
  ASSERT_NE(shown, nullptr);
  const auto* dump = std::get_if<content::Loaded>(shown);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->bytes, program);
  EXPECT_TRUE(dump->complete);
}

TEST_F(HexViewerElsewhere, FilesOnAC64UltimateOverLoopbackFtp) {
  ultimate_fixture::FtpStandin standin;
  ASSERT_EQ(standin.server.failure(), "");
  auto opened = ultimate_fixture::connect(standin);
  ASSERT_TRUE(opened) << opened.error().message;
  router->register_provider(*opened);
  const std::string tune = ultimate_fixture::bytes_of(70000, 5);
  platform::testing::write_text(standin.host_path("/tune.sid"), tune);
  platform::testing::write_text(standin.host_path("/broken.prg"),
                                ultimate_fixture::bytes_of(300000, 6));
  auto device = router->location({(*opened)->id(), "/"});
  ASSERT_TRUE(device);
  boot(std::nullopt, *device);

  const auto* shown = open_right("tune.sid");
  ASSERT_NE(shown, nullptr);
  const auto* dump = std::get_if<content::Loaded>(shown);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->bytes, tune);
  EXPECT_TRUE(dump->complete);
  EXPECT_EQ(fm().hex_viewer->total_size, 70000u);

  // Half the file, then the data connection breaks: the read's text, none of its bytes.
  standin.misbehave("RETR half");
  shown = open_right("broken.prg");
  ASSERT_NE(shown, nullptr);
  const auto* failed = std::get_if<content::Failed>(shown);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->text.starts_with("Could not read the file: ")) << failed->text;
}

}  // namespace hex_viewer_peer_test
