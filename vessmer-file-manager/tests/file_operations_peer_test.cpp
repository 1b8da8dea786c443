// Copies and moves the user confirms through the File Manager's dialogs, on the toolkit's loop
// with the real providers and queue, read back by outside programs: two files copied into a
// D64 that cc1541 made, the untyped one imported as SEQ, extracted by cbmconvert; and a move
// from a host folder into another provider's location.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"

namespace file_operations_peer_test {

using app::Side;
namespace message = app::message;
namespace mutation = app::mutation;

// Drives copies and moves as a user would, by sending row clicks, a transfer message and a
// confirmation, and then judges them by the files left behind or the names a pane shows. A
// confirmation only starts the work. transfers_done must then keep the loop going, because it
// answers the approvals and ticks the queue. last_notice supplies the panel's latest text to
// failure messages.
class ConfirmedTransfers : public fm_loop::FileManagerLoop {
 protected:
  // Runs the loop as the workbench does: every approval is granted, the queue is ticked.
  bool transfers_done() {
    return settle([&] {
      while (auto request = app::next_host_request(fm())) {
        if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
          app::answer_approval(fm(), asked->id, std::nullopt);
      }
      send(message::QueueTick{});
      // An inactive queue may still hold waiting transfers, so both conditions are needed before
      // the result is read.
      return !queue::is_active(*fm().queue) && fm().queue->queued.empty();
    });
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }
};

// Maps each name in the folder to its bytes. A folder that cannot be opened gives an empty map,
// the same as an empty folder, so callers check the count too.
std::map<std::string, std::string> files_in(const std::string& folder) {
  std::map<std::string, std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out[name] = image_tools::read_bytes(folder + "/" + name);
  }
  ::closedir(dir);
  return out;
}

TEST_F(ConfirmedTransfers, TwoFilesIntoAD64TheUntypedOneAsSeq) {
  const std::string image = root + "/work.d64";
  ASSERT_EQ(image_tools::run("cc1541", {"-q", "-n", "WORK", image}).status.exit_code, 0);
  platform::testing::write_text(root + "/loader.prg", "\x01\x08\x60");
  auto disk =
      cbm_image::open_host_image(provider::ProviderId{std::string(cbm_image::kProviderId)}, image);
  ASSERT_TRUE(disk.has_value()) << disk.error().message;
  boot(std::nullopt, *disk);

  send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
  // Ctrl makes the second click add to the selection instead of replacing it. The modifier state
  // lasts until the next such message, so it is set back to 0 before the transfer.
  send(message::ModifiersChanged{app::kCtrl});
  send(message::RowClicked{Side::Left, entry(root, "loader.prg")});
  send(message::ModifiersChanged{0});
  send(message::TransferToOtherPane{Side::Left, 0});
  ASSERT_TRUE(fm().mutation_dialog.has_value()) << last_notice();
  // This reference points into the open dialog, so it is read only before ConfirmMutation is sent.
  const auto& dialog = std::get<mutation::Transfer>(*fm().mutation_dialog);
  ASSERT_EQ(dialog.targets.size(), 2u);
  EXPECT_EQ(dialog.import_type, std::optional<std::uint8_t>(0));  // notes.txt has no CBM type
  // Type 1 is the one the outside tool later extracts with the ending seq. The dialog started at
  // 0.
  send(message::ImportTypeChosen{1});
  send(message::ConfirmMutation{});
  ASSERT_TRUE(transfers_done()) << last_notice();
  EXPECT_EQ(fm().notices.back().level, 0) << last_notice();

  const std::string out = root + "/extracted";
  ::mkdir(out.c_str(), 0700);
  const auto extracted = image_tools::run("cbmconvert", {"-N", "-d", image}, out);
  ASSERT_EQ(extracted.status.exit_code, 0) << extracted.output << extracted.error;
  const auto files = files_in(out);
  std::map<std::string, std::string> by_type;
  // Keys by what follows the last dot. Two files with one ending would collapse into a single
  // entry, which is why the number of files is checked separately.
  for (const auto& [name, bytes] : files) by_type[name.substr(name.rfind('.') + 1)] = bytes;
  EXPECT_EQ(by_type["seq"], "notes\n") << files.size();
  EXPECT_EQ(by_type["prg"], "\x01\x08\x60") << files.size();
  EXPECT_EQ(files.size(), 2u);
}

TEST_F(ConfirmedTransfers, AMoveIntoAnotherProviderRemovesTheSource) {
  boot(std::nullopt, on(*remote, ""));
  send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
  // The second value selects a move: 1 here, 0 for the copy above.
  send(message::TransferToOtherPane{Side::Left, 1});
  ASSERT_TRUE(fm().mutation_dialog.has_value()) << last_notice();
  const auto& dialog = std::get<mutation::Transfer>(*fm().mutation_dialog);
  // Different providers on the two sides mean the move has to carry the bytes across and then
  // delete the source.
  EXPECT_NE(dialog.targets.front().id.location.provider, dialog.destination.id.provider);
  send(message::ConfirmMutation{});
  ASSERT_TRUE(transfers_done()) << last_notice();
  EXPECT_EQ(fm().notices.back().level, 0) << last_notice();
  EXPECT_FALSE(local_fixture::exists(root + "/notes.txt"));
  // The right pane is listed again asynchronously, so the new name is waited for, while the
  // source's removal can be checked at once.
  EXPECT_TRUE(settle([&] {
    const auto n = names(Side::Right);
    return std::find(n.begin(), n.end(), "notes.txt") != n.end();
  })) << [&] {
    std::string all;
    for (const auto& n : names(Side::Right)) all += n + " ";
    return all;
  }();
}

}  // namespace file_operations_peer_test
