// Entries that are not plain files or folders: FIFOs, sockets and devices are listed as Other
// and refused at once by open_read instead of blocking it; a link is never read through; a
// name in Latin-1 lists, reads and renames by its own bytes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace local_special_files_test {

using local_fixture::exists;
using local_fixture::LocalFolder;
using provider::EntryKind;
using provider::ProviderErrorKind;

// Puts a FIFO, a bound socket, a device, a link and a folder in front of the provider and checks
// that open_read turns them all away by kind, while a regular file beside them still reads. A
// second test carries names that are not valid UTF-8 through listing, reading, renaming and
// entering a folder. Both take the ids that listings and lookups return and pass them on to the
// next call, so ids must keep the exact bytes even where the display text cannot.
class SpecialFiles : public LocalFolder {};

TEST_F(SpecialFiles, FifoSocketAndDeviceAreOtherAndRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = path("socket");
  // sun_path is a small fixed array. The strict comparison leaves room for the closing NUL, which
  // copy does not write; it is there because the address was zeroed.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  write("file", "x");
  ASSERT_EQ(::symlink("file", path("link").c_str()), 0);
  ::mkdir(path("folder").c_str(), 0700);

  auto listed = provider->list(here());
  ASSERT_TRUE(listed) << listed.error().message;
  for (const provider::ProviderEntry& entry : *listed) {
    // The folder also holds a file, a link and a folder, which this loop passes over. What matters
    // here is that a pipe or socket has no size at all, not a size of 0.
    if (entry.name != "pipe" && entry.name != "socket") continue;
    EXPECT_EQ(entry.kind, EntryKind::Other) << entry.name;
    EXPECT_FALSE(entry.size) << entry.name;
  }
  // A device node cannot normally be made without privileges, so the system's /dev/null is used,
  // looked up by path instead of through a listing.
  auto device = local::entry_for_path({local_fixture::kLocal, "/dev"}, "/dev/null");
  ASSERT_TRUE(device) << device.error().message;
  EXPECT_EQ(device->kind, EntryKind::Other);

  // A FIFO without a writer would hold an ordinary open for ever.
  for (const provider::EntryId& id :
       {entry("pipe"), entry("socket"), entry("link"), entry("folder"), device->id}) {
    auto opened = provider->open_read(id);
    ASSERT_FALSE(opened) << id.opaque;
    EXPECT_EQ(opened.error().kind, ProviderErrorKind::Unsupported) << id.opaque;
    EXPECT_EQ(opened.error().message, "Not a regular file: " + id.opaque);
  }
  auto file = provider->open_read(entry("file"));
  ASSERT_TRUE(file) << file.error().message;
  std::string text;
  // The FIFO refusals above would prove little if open_read refused everything, so one regular
  // file is read to its end.
  ASSERT_TRUE((*file)->read_to_end(text));
  EXPECT_EQ(text, "x");
  EXPECT_EQ(provider->open_read(entry("missing")).error().kind, ProviderErrorKind::NotFound);
}

TEST_F(SpecialFiles, ALatin1NameIsListedReadAndRenamedByItsBytes) {
  // 0xe9 followed by '.' is not valid UTF-8. The name and id keep that byte, and the display name
  // shows ef bf bd in its place, so a path built from the display name would not find the file.
  const std::string latin = "caf\xe9.txt";
  write(latin, "espresso");
  ::mkdir(path("d\xe9mo").c_str(), 0700);

  auto listed = provider->list(here());
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 2u);
  // The folder is listed ahead of the file, so index 0 is the folder although 'd' (0x64) sorts
  // after 'c' (0x63).
  const provider::ProviderEntry& folder_entry = (*listed)[0];
  const provider::ProviderEntry& file_entry = (*listed)[1];
  EXPECT_EQ(file_entry.name, latin);
  EXPECT_EQ(file_entry.display_name, "caf\xef\xbf\xbd.txt");
  EXPECT_EQ(file_entry.id.opaque, path(latin));

  auto reader = provider->open_read(file_entry.id);
  ASSERT_TRUE(reader) << reader.error().message;
  std::string text;
  ASSERT_TRUE((*reader)->read_to_end(text));
  EXPECT_EQ(text, "espresso");

  auto renamed = provider->rename(file_entry.id, "th\xe9.txt");
  ASSERT_TRUE(renamed) << renamed.error().message;
  EXPECT_EQ(renamed->name, "th\xe9.txt");
  EXPECT_EQ(read("th\xe9.txt"), "espresso");
  EXPECT_FALSE(exists(path(latin)));

  auto entered = provider->open_folder(folder_entry.id);
  ASSERT_TRUE(entered) << entered.error().message;
  // A location's name is the display form, with the byte replaced, but its id still holds the raw
  // path. The create_file call below works because it starts from the id.
  EXPECT_EQ(entered->id.opaque, path("d\xe9mo"));
  EXPECT_EQ(entered->name, "d\xef\xbf\xbdmo");
  auto inside = provider->create_file(entered->id, "n\xe9w");
  ASSERT_TRUE(inside) << inside.error().message;
  EXPECT_TRUE(exists(path("d\xe9mo/n\xe9w")));
  EXPECT_EQ(provider->list(entered->id)->size(), 1u);
}

}  // namespace local_special_files_test
