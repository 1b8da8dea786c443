// The storage model shared by every provider: host errors turned into provider errors, the
// capability labels, identity equality, the debug forms, the read and write loops that readers
// and uploads share, and names of any bytes shown on one line by every provider.
#include "vessmer-file-manager/src/provider/provider.hpp"

#include "vessmer-file-manager/src/provider/listing_order.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"
#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace provider_test {

using platform::OsErrorKind;
using provider::ProviderErrorKind;

// Six host kinds have a provider kind to go to and the other six become Other, where the message
// is all that still tells them apart. In the last check the line break and the lone E9 each become
// U+FFFD, bytes EF BF BD. That literal is split before the "b" because "\xbdb" would be read as
// one longer hex escape.
TEST(ErrorFromIo, KindFollowsTheHostCategoryAndTheTextStays) {
  const std::pair<OsErrorKind, ProviderErrorKind> cases[] = {
      {OsErrorKind::NotFound, ProviderErrorKind::NotFound},
      {OsErrorKind::PermissionDenied, ProviderErrorKind::PermissionDenied},
      {OsErrorKind::AlreadyExists, ProviderErrorKind::Conflict},
      {OsErrorKind::InvalidInput, ProviderErrorKind::InvalidInput},
      {OsErrorKind::CrossDevice, ProviderErrorKind::CrossDevice},
      {OsErrorKind::Interrupted, ProviderErrorKind::Interrupted},
      {OsErrorKind::Unsupported, ProviderErrorKind::Other},
      {OsErrorKind::NoSpace, ProviderErrorKind::Other},
      {OsErrorKind::ReadOnly, ProviderErrorKind::Other},
      {OsErrorKind::TimedOut, ProviderErrorKind::Other},
      {OsErrorKind::UnexpectedEnd, ProviderErrorKind::Other},
      {OsErrorKind::NotAFolder, ProviderErrorKind::Other},
  };
  for (const auto& [host, expected] : cases) {
    const provider::ProviderError converted =
        provider::error_from_io({host, "cannot open /x: some text"});
    // The kind's debug form names the failing row of the table.
    EXPECT_EQ(converted.kind, expected) << provider::debug_form(expected);
    EXPECT_EQ(converted.message, "cannot open /x: some text");
  }
  // A path of any bytes in the host's text still gives one line of text.
  EXPECT_EQ(provider::error_from_io({OsErrorKind::NotFound, "cannot read /a\nb\xe9"}).message,
            "cannot read /a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

TEST(Capabilities, LabelsComeInLabelOrder) {
  using provider::LocationCapability;
  provider::Capabilities set;
  // Code 8 is left out, so nine labels are expected, with "delete permanently" at index 8.
  for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 9}) set.insert(static_cast<LocationCapability>(code));
  const std::vector<std::string_view> expected = {
      "browse", "read",      "write",     "new folder",        "new empty file",
      "rename", "copy into", "move into", "delete permanently"};
  EXPECT_EQ(provider::capability_labels(set), expected);
  set.insert(LocationCapability::Trash);
  // Trash was inserted last but takes index 8, ahead of "delete permanently": the labels follow a
  // fixed order and not the order of insertion.
  EXPECT_EQ(provider::capability_labels(set).at(8), "trash");
  set.erase(LocationCapability::Browse);
  EXPECT_FALSE(set.contains(LocationCapability::Browse));
}

TEST(Identities, EqualByProviderAndBytes) {
  const provider::LocationId a{{"local"}, "/work"};
  EXPECT_EQ(a, (provider::LocationId{{"local"}, "/work"}));
  EXPECT_NE(a, (provider::LocationId{{"apollo:amiga"}, "/work"}));
  // The location is the same and only the case of the last letter differs, which is enough to make
  // another entry.
  EXPECT_NE((provider::EntryId{a, "/work/x"}), (provider::EntryId{a, "/work/X"}));
  // Ordered by bytes, a shorter id before a longer one it begins.
  EXPECT_LT(provider::ProviderId{"apollo:"}, provider::ProviderId{"apollo:a"});
  // Z is byte 5A and a is 61. With case ignored, the order would be the other way round.
  EXPECT_LT(provider::ProviderId{"Z"}, provider::ProviderId{"a"});
  // E9 must count as 233. Compared as a signed char it would be negative and sort before "a".
  EXPECT_LT(provider::ProviderId{"a"}, provider::ProviderId{"\xe9"});
}

TEST(DebugForms, NameEveryFieldAndListBytes) {
  // The byte FF cannot stand in UTF-8 text, so ids are printed as numbers: "/" is 47 and FF is
  // 255.
  const provider::LocationId location{{"local"}, "/\xff"};
  EXPECT_EQ(provider::debug_form(location),
            "LocationId { provider: ProviderId(\"local\"), opaque: [47, 255] }");
  EXPECT_EQ(provider::debug_form(provider::ProviderError{ProviderErrorKind::Conflict, "taken"}),
            "ProviderError { kind: Conflict, message: \"taken\" }");
  // The fields not set here show the defaults: None for the type label, permissions and modified
  // time, not hidden, and a plain file.
  provider::ProviderEntry entry;
  entry.size = 3;
  entry.id = {location, "/\xff/a"};
  entry.display_name = "a";
  entry.name = "a";
  EXPECT_EQ(provider::debug_form(entry),
            "ProviderEntry { size: Some(3), id: EntryId { location: LocationId { provider: "
            "ProviderId(\"local\"), opaque: [47, 255] }, opaque: [47, 255, 47, 97] }, "
            "display_name: \"a\", name: [97], type_label: None, permissions: None, modified: "
            "None, hidden: false, kind: File }");
}

// A source that hands out its chunks one read at a time, an interruption where a chunk is
// empty.
class Chunks final : public provider::Reader {
 public:
  explicit Chunks(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
  provider::IoResult<std::size_t> read(std::span<char> buffer) override {
    // Zero bytes mean the end of the source. An empty chunk therefore cannot be handed out as a
    // read of zero, and stands for an interruption instead.
    if (chunks_.empty()) return std::size_t{0};
    std::string chunk = std::move(chunks_.front());
    // The chunk is taken off before it is looked at, so an interruption happens once and the retry
    // gets the next chunk.
    chunks_.pop_front();
    if (chunk.empty()) return platform::fail(OsErrorKind::Interrupted, "interrupted");
    const std::size_t n = std::min(chunk.size(), buffer.size());
    std::copy_n(chunk.data(), n, buffer.data());
    // What did not fit goes back to the front. With room for two bytes, "cdef" gives "cd" and
    // leaves "ef" for the next read.
    if (n < chunk.size()) chunks_.push_front(chunk.substr(n));
    return n;
  }

 private:
  std::deque<std::string> chunks_;
};

TEST(Reader, ReadsToTheEndAndExactlyAcrossShortReads) {
  Chunks all({"ab", "", "cd", "e"});
  // The text starts out non-empty to show that reading appends to it; the count of 5 covers the
  // new bytes alone.
  std::string text = ">";
  auto got = all.read_to_string(text);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, 5u);
  EXPECT_EQ(text, ">abcde");

  Chunks exact({"ab", "", "cdef"});
  std::string four(4, '\0');
  // Four bytes come from "ab", an interruption that is retried, and the first half of "cdef".
  ASSERT_TRUE(exact.read_exact(four));
  EXPECT_EQ(four, "abcd");

  Chunks short_one({"ab"});
  // The source ends after two of the four bytes. A plain read would report that as a short count,
  // but an exact read has to fail.
  auto missing = short_one.read_exact(four);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, OsErrorKind::UnexpectedEnd);

  Chunks latin({"caf\xe9"});
  std::string kept = "kept";
  // The bytes are not UTF-8, so the call is refused, and the string must keep its old content
  // without any part of what was read.
  auto refused = latin.read_to_string(kept);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, OsErrorKind::InvalidInput);
  EXPECT_EQ(kept, "kept");

  Chunks vectored({"xyz"});
  // The first buffer is empty. Reading into it would give zero bytes, which looks like the end, so
  // the read must go to the second one.
  std::string first, second(2, '\0');
  const std::span<char> buffers[] = {first, second};
  // No correct read can give 9 here, so an error fails this check too.
  EXPECT_EQ(vectored.read_vectored(buffers).value_or(9), 2u);
  EXPECT_EQ(second, "xy");
}

// Takes at most `step` bytes a write; a step of 0 takes nothing.
class Sink final : public provider::Upload {
 public:
  explicit Sink(std::size_t step, bool interrupt_first = false)
      : step_(step), interrupt_(interrupt_first) {}
  provider::IoResult<std::size_t> write(std::string_view bytes) override {
    // The exchange clears the flag as it reads it, so just the first write is interrupted.
    if (std::exchange(interrupt_, false)) return platform::fail(OsErrorKind::Interrupted, "again");
    const std::size_t n = std::min(step_, bytes.size());
    written.append(bytes.substr(0, n));
    return n;
  }
  // The step applies to each buffer separately. Writing stops at the first buffer that is not
  // taken whole; going on to the next would put its bytes ahead of the ones left over.
  provider::IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) override {
    std::size_t total = 0;
    for (std::string_view bytes : buffers) {
      auto n = write(bytes);
      // The interruption can only hit the very first write, while the total is still 0, so
      // returning the error here loses no count.
      if (!n) return n;
      total += *n;
      if (*n < bytes.size()) break;
    }
    return total;
  }
  bool is_write_vectored() const override { return true; }
  provider::IoResult<void> flush() override { return {}; }
  provider::ProviderResult<void> finish() override { return {}; }
  provider::ProviderResult<std::optional<provider::EntryId>> abort() override {
    return std::nullopt;
  }
  std::string written;

 private:
  std::size_t step_;
  bool interrupt_;
};

TEST(Upload, WriteAllRetriesUntilEveryByteIsTaken) {
  // The first write is interrupted and retried, then ten bytes go out as 3, 3, 3 and 1.
  Sink slow(3, true);
  ASSERT_TRUE(slow.write_all("0123456789"));
  EXPECT_EQ(slow.written, "0123456789");

  Sink vectored(4);
  // The first call takes "ab", the empty part and "cdef", six bytes in all, and stops inside the
  // third part. The caller has to go on with "g" and then "h".
  const std::string_view parts[] = {"ab", "", "cdefg", "h"};
  ASSERT_TRUE(vectored.write_all_vectored(parts));
  EXPECT_EQ(vectored.written, "abcdefgh");

  // A sink that takes nothing without an error would keep a plain retry loop going for ever, so
  // write_all has to give up with an error.
  Sink stuck(0);
  auto failed = stuck.write_all("x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "failed to write whole buffer");
}

// Device listings: folders first, then the lower-cased names byte by byte; "a/" is a folder,
// and a trailing "#n" tells apart entries whose names are equal.
TEST(ListingOrder, FoldersFirstThenFoldedNames) {
  using provider::EntryKind;
  using provider::ProviderEntry;
  const auto sorted = [](std::vector<std::string> names) {
    std::vector<ProviderEntry> entries;
    for (std::string& name : names) {
      ProviderEntry entry;
      entry.kind = name.ends_with('/') ? EntryKind::Directory : EntryKind::File;
      // The slash has served to choose the kind and must go before the name is copied into the id
      // and the entry's name.
      if (name.ends_with('/')) name.pop_back();
      entry.id.opaque = name;
      // The "#n" stays in the id, which is printed, and is cut from the name, so equal names can
      // still be told apart in the result. Without a "#", find gives npos and the whole name is
      // kept.
      entry.name = name.substr(0, name.find('#'));
      entries.push_back(std::move(entry));
    }
    provider::sort_listing(entries);
    std::string out;
    for (const ProviderEntry& entry : entries) {
      // A space follows each entry, the last one included, which is why the expected texts end in
      // a space.
      out += entry.id.opaque + (entry.kind == EntryKind::Directory ? "/ " : " ");
    }
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
    const char* order;
  };
  // In the row with non-ASCII letters, "ia" and the folded İx both begin with i. The next bytes
  // are 61 and CC, so "ia" comes first.
  const Case cases[] = {
      {"a folder and two files", {"b.prg", "A.PRG", "Zed/"}, "Zed/ A.PRG b.prg "},
      {"other kinds are one group", {"z", "y/", "B", "a/"}, "a/ y/ B z "},
      {"a proper prefix first", {"demo.prg", "DEMO"}, "DEMO demo.prg "},
      {"equal folded names keep the device's order",
       {"Read#1", "READ#2", "read#3", "a"},
       "a Read#1 READ#2 read#3 "},
      // Bytes, not letters: é (C3 A9) after z; İ folds to i and a combining dot.
      {"non-ASCII letters by their bytes",
       {"\u00c9t\u00e9", "zoo", "\u0130x", "ia"},
       "ia \u0130x zoo \u00c9t\u00e9 "},
      // ΟΣ folds to ος with a final sigma, which sorts before σ (CF 82 < CF 83).
      {"a capital sigma at a word's end",
       {"\u03bf\u03c3", "\u039f\u03a3"},
       "\u039f\u03a3 \u03bf\u03c3 "},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(c.names), c.order) << c.what;
}

// A name with a line break, a terminal's colour command and the one-byte form of its escape
// (Latin-1 0x9B, U+009B), as an image or a device may hold it; raw as Latin-1 bytes.
const std::string kRaw = "two\nlines\x1b[31m\x9b";
const std::string kText = "two\nlines\x1b[31m\xc2\x9b";  // the same as UTF-8
// The line break, the escape and U+009B each become one U+FFFD. The "[31m" after the escape is
// printable and stays, as plain text.
const std::string kShown = "two\xef\xbf\xbdlines\xef\xbf\xbd[31m\xef\xbf\xbd";

// An Apollo whose drawers hold one file of that name and which does nothing else.
class OneNameApollo final : public apollo_volume::ApolloRequests {
 public:
  apollo::ApolloResult<apollo_volume::Probe> connect_and_probe() const override {
    return std::unexpected(refused());
  }
  // The drawer's name is ignored, so whichever drawer is listed holds the same file.
  apollo::ApolloResult<std::vector<apollo::ApolloEntry>> connect_and_list_drawer(
      std::string_view) const override {
    return std::vector<apollo::ApolloEntry>{{kText, kRaw, 3, false}};
  }
  apollo::ApolloResult<void> connect_and_create_drawer(std::string_view) const override {
    return std::unexpected(refused());
  }
  apollo::ApolloResult<void> connect_and_delete_file(std::string_view) const override {
    return std::unexpected(refused());
  }
  apollo::ApolloResult<void> connect_and_delete_drawer(std::string_view) const override {
    return std::unexpected(refused());
  }
  apollo::ApolloResult<std::uint64_t> connect_and_download(std::string_view,
                                                           apollo::ApolloWriter&) const override {
    return std::unexpected(refused());
  }
  apollo::ApolloResult<std::uint64_t> connect_and_upload(std::string_view, std::uint64_t,
                                                         apollo::ApolloReader&) const override {
    return std::unexpected(refused());
  }

 private:
  static apollo::ApolloError refused() {
    return apollo::ApolloError(apollo::Refused{"not in this test"});
  }
};

using ShownNames = local_fixture::LocalFolder;

// What each provider shows of such a name (its entry's display name, the texts of a location
// inside it, a refusal naming it) is one line that steers no terminal; the entry's name bytes,
// which recreate it elsewhere, stay as they were.
TEST_F(ShownNames, EveryProviderShowsANameOfAnyBytesOnOneQuietLine) {
  // Each text must contain the shown form of the name. A step that fails puts its error message
  // among the texts and leaves the name empty, so the checks fail and print the reason.
  struct Shown {
    std::vector<std::string> texts;
    std::string name;  // the entry's name bytes
  };
  const auto only = [](const provider::ProviderResult<std::vector<provider::ProviderEntry>>& list) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty entry lets the test go on.
    EXPECT_TRUE(list && list->size() == 1);
    return list && !list->empty() ? list->front() : provider::ProviderEntry{};
  };
  // Each case is a function, so its work runs in the loop below, under the trace that names its
  // provider.
  const struct {
    const char* provider;
    std::function<Shown()> show;
  } cases[] = {
      {"local",
       [&] {
         write(kText, "x");
         const provider::ProviderEntry entry = only(provider->list(here()));
         return Shown{{entry.display_name}, entry.name};
       }},
      {"amiga-image",
       [&] {
         // The image holds the name three times, as its volume, a folder in it and a file in that
         // folder. It is given in Latin-1 and expected back in UTF-8, so the 9B comes out as C2
         // 9B.
         amiga_fixture::Volume v(1, 1760, kRaw);
         v.file(v.folder(v.root(), kRaw), kRaw, "x");
         amiga_fixture::save(path("disk.adf"), v.reseal());
         amiga_image::AmigaImageProvider images;
         auto root = amiga_image::open_image({"amiga-image"}, path("disk.adf"));
         if (!root) return Shown{{root.error().message}, ""};
         const provider::ProviderEntry folder = only(images.list(root->id));
         auto inside = images.open_folder(folder.id);
         if (!inside) return Shown{{inside.error().message}, ""};
         const provider::ProviderEntry file = only(images.list(inside->id));
         // Reading a folder has to be refused with a message that names it. If it were allowed,
         // the empty text put in its place would fail the search for the name.
         auto not_a_file = images.open_read(folder.id);
         return Shown{
             {root->name, root->display, folder.display_name, inside->name, inside->display,
              file.display_name, not_a_file ? std::string() : not_a_file.error().message},
             file.name};
       }},
      {"apollo",
       [&] {
         apollo_volume::ApolloProvider apollo("vampire", "ApolloExplorer 1.2",
                                              std::make_shared<OneNameApollo>(), {"Work"});
         const provider::ProviderEntry entry = only(apollo.list({apollo.id(), "Work:"}));
         // The location has to be made although the device refuses everything but a listing.
         auto inside = apollo.location({apollo.id(), "Work:" + kText});
         if (!inside) return Shown{{inside.error().message}, ""};
         return Shown{{entry.display_name, inside->name, inside->display}, entry.name};
       }},
      {"mega65-card",
       [&] {
         mega65_card::Mega65CardProvider card("mega65:discovered", {}, "MEGA65 SD card");
         // The entry is built straight from a record, so no card has to be listed.
         const provider::ProviderEntry entry = mega65_card::entry_from_record(
             {card.id(), "/"}, {kText, "TWO", 3, std::nullopt, false});
         auto inside = card.location({card.id(), "/" + kText});
         if (!inside) return Shown{{inside.error().message}, ""};
         return Shown{{entry.display_name, inside->name, inside->display}, entry.name};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    const Shown shown = c.show();
    for (const std::string& text : shown.texts) {
      // The name is searched for and not compared, because a location's display or an error
      // message may have other text around it.
      EXPECT_NE(text.find(kShown), std::string::npos) << text;
      // U+009B is searched for as its two UTF-8 bytes, the form it would have in these texts.
      for (const char* control : {"\n", "\x1b", "\xc2\x9b"})
        EXPECT_EQ(text.find(control), std::string::npos) << text;
    }
    // The replacement is for showing alone. If it reached the name bytes, a copy made elsewhere
    // would get a different name.
    EXPECT_EQ(shown.name, kText);
  }
}

}  // namespace provider_test
