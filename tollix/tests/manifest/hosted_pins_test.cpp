// Hosted entries re-pinning a copy of the built-in table: which entries apply, the note each
// one leaves, and the rows they leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace hosted_pins_test {

using namespace manifest;
using namespace manifest::hosted;

// Both digests have the 64-character length of a sha256 in hex and differ from each other, so an
// entry carrying kNew differs from its row even when the versions are equal.
const std::string kOld(64, '1');
const std::string kNew(64, '2');

// Fills a row whose url, vendor and member derive from the adapter id: row("acme", ...) gets the
// member bin/acme and the vendor acme. The plan defaults to Archive, the kind that the cases below
// re-pin. The archive kind is left at the default of ToolPin.
ToolPin row(std::string adapter, std::string field, std::string label, std::string version,
            InstallPlan plan = install_plan::Archive{}) {
  ToolPin pin;
  pin.plan = std::move(plan);
  pin.adapter_id = std::move(adapter);
  pin.field_key = std::move(field);
  pin.label = std::move(label);
  pin.version = std::move(version);
  // The parameters have been moved from by now, so the derived columns read pin.adapter_id and
  // pin.label instead.
  pin.url = "https://vendor.example/" + pin.adapter_id + ".zip";
  pin.sha256 = kOld;
  pin.vendor = pin.adapter_id;
  pin.package = pin.label;
  pin.member = "bin/" + pin.adapter_id;
  pin.bytes = 100;
  return pin;
}

// The tests address rows by position: 0 is the jar and 3 is the NDK, so a new row belongs at the
// end. The table needs kOld, which is initialised first because it is defined earlier in the same
// file.
const std::vector<ToolPin> kTable = {
    row("kickassembler", "jar", "KickAssembler", "5.25"),
    row("vasm", "program", "vasm (m68k, Motorola syntax)", "2.0f", install_plan::Assembled{}),
    row("acme", "program", "ACME", "0.97", install_plan::BuildProgram{}),
    row("vbcc", "ndk", "AmigaOS NDK 3.2 headers", "3.2R4"),
};

// An entry for this build that differs from its row in address and digest.
Entry linux_entry(std::string adapter, std::string field, std::string version) {
  // The values are positional: the two nullopt stand for member and archive, and the last is the
  // os. Swapping the two optionals would still compile.
  return {std::move(adapter),
          std::move(field),
          std::move(version),
          "https://mirror.example/x.zip",
          kNew,
          200,
          std::nullopt,
          std::nullopt,
          "linux"};
}

TEST(HostedPins, EachEntryLeavesItsNote) {
  // An empty notes list means that the entry is passed over in silence.
  struct Case {
    Entry entry;
    std::vector<PinNote> notes;
  };
  // Takes the entry by value, so a case can alter one field in place without a named variable.
  auto with = [](Entry e, auto change) {
    change(e);
    return e;
  };
  // Digit runs count as numbers: 5.9 is refused against 5.25 because 9 is below 25, although it
  // would sort later as text. 3.2 is below 3.2R4 because it is a mere prefix of it. The archive
  // word is matched with its case, hence the note for ZIP. The winuae entries for other systems
  // leave no UnknownTool note, so the os is judged before the table is searched.
  const std::vector<Case> cases = {
      {linux_entry("kickassembler", "jar", "5.26"),
       {pin_note::Applied{"KickAssembler", "5.25", "5.26"}}},
      // Equal versions apply when the address or digest differs; 05.25 reads as 5.25.
      {linux_entry("kickassembler", "jar", "05.25"),
       {pin_note::Applied{"KickAssembler", "5.25", "05.25"}}},
      {linux_entry("kickassembler", "jar", "5.9"),
       {pin_note::Refused{"KickAssembler", "5.25", "5.9"}}},
      {linux_entry("vbcc", "ndk", "3.2"),
       {pin_note::Refused{"AmigaOS NDK 3.2 headers", "3.2R4", "3.2"}}},
      {linux_entry("acme", "program", "0.98"), {pin_note::BuiltFromSource{"ACME"}}},
      // An assembled row downloads prebuilt parts and still is not re-pinned.
      {linux_entry("vasm", "program", "2.0g"),
       {pin_note::BuiltFromSource{"vasm (m68k, Motorola syntax)"}}},
      {linux_entry("winuae", "program", "6.0.3"), {pin_note::UnknownTool{"winuae", "program"}}},
      {linux_entry("kickassembler", "java", "21"),
       {pin_note::UnknownTool{"kickassembler", "java"}}},
      {with(linux_entry("kickassembler", "jar", "5.26"), [](Entry& e) { e.archive = "dmg"; }),
       {pin_note::UnknownArchive{"KickAssembler", "dmg"}}},
      {with(linux_entry("kickassembler", "jar", "5.26"), [](Entry& e) { e.archive = "ZIP"; }),
       {pin_note::UnknownArchive{"KickAssembler", "ZIP"}}},
      // Entries for other systems, or without one (macOS), are skipped without a note.
      {with(linux_entry("winuae", "program", "1"), [](Entry& e) { e.os = "windows"; }), {}},
      {with(linux_entry("winuae", "program", "1"), [](Entry& e) { e.os.reset(); }), {}},
      {with(linux_entry("kickassembler", "jar", "5.26"), [](Entry& e) { e.os = "macos"; }), {}},
  };
  for (const Case& c : cases) {
    // Each case starts again from the constant kTable, so the order of the cases has no effect.
    const auto [rows, notes] = apply_pins(kTable, {c.entry});
    EXPECT_EQ(notes, c.notes) << c.entry.adapter_id << "." << c.entry.field_key << " "
                              << c.entry.version;
    // The emptiness test must come first, since notes[0] does not exist for a skipped entry.
    const bool applied = !notes.empty() && std::holds_alternative<pin_note::Applied>(notes[0]);
    if (!applied) {
      EXPECT_EQ(rows, kTable) << "an entry that does not apply changes no row";
    }
  }
}

// The expected row starts as a copy of the old one and has six columns overwritten. Comparing
// whole rows therefore also catches a change to the label, the vendor or the plan.
TEST(HostedPins, AnAppliedEntryReplacesOnlyTheDownloadColumns) {
  // 3.3 outranks 3.2R4 at the second number, so the entry is not refused as a downgrade.
  Entry entry = linux_entry("vbcc", "ndk", "3.3");
  entry.member = "NDK/Include_H";
  entry.archive = "tar.gz";
  const auto [rows, notes] = apply_pins(kTable, {entry});
  ToolPin expected = kTable[3];
  expected.version = "3.3";
  expected.url = "https://mirror.example/x.zip";
  expected.sha256 = kNew;
  expected.bytes = 200;
  expected.member = "NDK/Include_H";
  expected.archive = ArchiveKind::TarGz;
  EXPECT_EQ(rows[3], expected);
  EXPECT_EQ(rows[0], kTable[0]);

  // Without a member or an archive word the row keeps its own.
  const auto [kept, kept_notes] = apply_pins(kTable, {linux_entry("vbcc", "ndk", "3.3")});
  EXPECT_EQ(kept[3].member, kTable[3].member);
  EXPECT_EQ(kept[3].archive, kTable[3].archive);
}

TEST(HostedPins, AnEntryEqualToItsRowLeavesNoNote) {
  const ToolPin& jar = kTable[0];
  // The row never set its archive kind, so "zip" has to read as the default kind for this entry to
  // count as equal.
  const Entry same{jar.adapter_id, jar.field_key, jar.version, jar.url, jar.sha256,
                   jar.bytes,      jar.member,    "zip",       "linux"};
  const auto [rows, notes] = apply_pins(kTable, {same});
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(rows, kTable);
  Entry bigger = same;
  // One byte more, 101 instead of 100, is enough to make the entry apply, and its note then names
  // the same version twice.
  bigger.bytes += 1;
  EXPECT_EQ(apply_pins(kTable, {bigger}).second,
            std::vector<PinNote>{(pin_note::Applied{"KickAssembler", "5.25", "5.25"})});
}

// The second entry is judged against 5.30, not the 5.25 of the table. Alone it would apply, but 26
// is below 30, and the refusal names 5.30 as the version it would downgrade.
TEST(HostedPins, LaterEntriesSeeTheRowsAsEarlierOnesLeftThem) {
  const auto [rows, notes] = apply_pins(kTable, {linux_entry("kickassembler", "jar", "5.30"),
                                                 linux_entry("kickassembler", "jar", "5.26")});
  EXPECT_EQ(notes, (std::vector<PinNote>{pin_note::Applied{"KickAssembler", "5.25", "5.30"},
                                         pin_note::Refused{"KickAssembler", "5.30", "5.26"}}));
  EXPECT_EQ(rows[0].version, "5.30");
}

TEST(HostedPins, TheBuildsOwnTableIsTheLinuxOne) {
  const std::span<const ToolPin> table = linux_pins();
  ASSERT_FALSE(table.empty());
  // Without a table argument apply_pins works on a copy of the build's own rows, the ones
  // linux_pins shows.
  const auto [rows, notes] = apply_pins({});
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(std::ranges::equal(rows, table));
  // A windows entry for a row this build has is never applied here.
  Entry windows = linux_entry(table[0].adapter_id, table[0].field_key, table[0].version + "9");
  // The version has a 9 appended, so 5.25 would become 5.259. Any note here would mean that the
  // entry got past the os check.
  windows.os = "windows";
  EXPECT_TRUE(apply_pins({windows}).second.empty());

  // The rows this build makes from sources or from several parts stay built in, and a disk
  // image cannot replace an archive here.
  Entry dmg = linux_entry("kickassembler", "jar", "5.26");
  dmg.archive = "dmg";
  struct Case {
    Entry entry;
    PinNote note;
  };
  // The labels must match those in the build's own table. The vice-x64sc entry is marked for linux
  // and still unknown, since this build's table has no such row.
  for (const Case& c : std::vector<Case>{
           {linux_entry("vbcc", "program", "0.9i"),
            pin_note::BuiltFromSource{"vbcc (Amiga C compiler)"}},
           {linux_entry("vasm", "program", "2.0g"),
            pin_note::BuiltFromSource{"vasm (m68k, Motorola syntax)"}},
           {linux_entry("acme", "program", "0.98"), pin_note::BuiltFromSource{"ACME"}},
           {dmg, pin_note::UnknownArchive{"KickAssembler", "dmg"}},
           {linux_entry("vice-x64sc", "program", "3.10"),
            pin_note::UnknownTool{"vice-x64sc", "program"}},
       }) {
    const auto [rows, notes] = apply_pins({c.entry});
    EXPECT_EQ(notes, std::vector<PinNote>{c.note})
        << c.entry.adapter_id << "." << c.entry.field_key;
    // None of these entries may alter a row, whichever note it leaves.
    EXPECT_TRUE(std::ranges::equal(rows, table));
  }
}

}  // namespace hosted_pins_test
