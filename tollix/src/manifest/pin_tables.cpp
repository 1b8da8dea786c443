/*
 * Builds three tables of tool downloads, for Linux, macOS and Windows, and finds a row by adapter
 * and field. A row is a ToolPin whose plan is a plain archive, a program built from listed
 * sources, or several archives put together. Small functions make the rows and parts that tables
 * have in common, and archive_row makes the rest from a short list of values. Each table is built
 * on the first call for it and then stays unchanged, so the spans and row pointers handed out
 * remain usable while the program runs.
 */
#include "tollix/src/manifest/pin_tables.hpp"

#include <vector>

namespace manifest {
namespace {

// A digest is written here only when it was computed from the file itself. Until then a row
// carries 64 zeros, which no download hashes to, so installing it fails with the mismatch text
// instead of trusting unchecked bytes.
constexpr std::string_view kUnproven =
    "0000000000000000000000000000000000000000000000000000000000000000";
// A size of 0 is one not yet measured: progress then counts only the bytes received.
constexpr std::uint64_t kUnmeasured = 0;

using install_plan::Archive;
using install_plan::Assembled;
using install_plan::BuildProgram;

constexpr std::string_view kTemurin =
    "https://github.com/adoptium/temurin21-binaries/releases/download/jdk-21.0.12.1%2B1/";
constexpr std::string_view kVbccDist = "http://phoenix.owl.de/vbcc/2022-05-22/";
constexpr std::string_view kSourceforge = "https://downloads.sourceforge.net/project/";
constexpr std::string_view kFsUae = "https://fs-uae.net/files/";

// Plain joining: no slash is added and nothing is escaped, so the base must end in "/" and the
// file must already be in the form an address needs.
std::string at(std::string_view base, std::string_view file) {
  return std::string(base) + std::string(file);
}

// Rows and parts that several tables share, each written once.
ToolPin kickassembler_jar() {
  return {.plan = Archive{},
          .adapter_id = "kickassembler",
          .field_key = "jar",
          .label = "KickAssembler",
          .version = "5.25",
          .url = "https://theweb.dk/KickAssembler/KickAssembler.zip",
          .sha256 = std::string(kUnproven),
          .vendor = "kickassembler",
          .package = "KickAssembler",
          .member = "KickAss.jar",
          .bytes = 1284374,
          .pinned_release = false,
          .archive = ArchiveKind::Zip};
}

ToolPin amiga_ndk() {
  return {.plan = Archive{},
          .adapter_id = "vbcc",
          .field_key = "ndk",
          .label = "AmigaOS NDK 3.2 headers",
          .version = "3.2R4",
          .url = "https://aminet.net/dev/misc/NDK3.2.lha",
          .sha256 = std::string(kUnproven),
          .vendor = "amiga-ndk",
          .package = "the AmigaOS NDK",
          .member = "Include_H",
          .bytes = 8448365,
          .pinned_release = false,
          .archive = ArchiveKind::Lha};
}

// Filed under kickassembler with the key "java", because that jar needs a Java runtime. The
// arguments are what differs between systems. Only the macOS call passes true for mirrored, and
// only its file name is in the mirror list.
ToolPin temurin(std::string label, std::string file, std::string member, std::uint64_t bytes,
                ArchiveKind archive, bool mirrored) {
  return {.plan = Archive{},
          .adapter_id = "kickassembler",
          .field_key = "java",
          .label = std::move(label),
          .version = "21.0.12.1",
          .url = at(kTemurin, file),
          .sha256 = std::string(kUnproven),
          .vendor = "temurin",
          .package = "Temurin JRE 21",
          .member = std::move(member),
          .bytes = bytes,
          .pinned_release = true,
          .mirrored = mirrored,
          .archive = archive};
}

// The text says "below", so a table has to place the amiga_ndk row after its vbcc row; all three
// end with it.
constexpr std::string_view kVbccNeeds =
    "the NDK 3.2 headers below, if your program calls AmigaOS itself (exec, intuition, dos)";

ArchivePart amiga_target_part() {
  return {.description = "the Amiga C library, startup code and headers",
          .url = at(kVbccDist, "vbcc_target_m68k-amigaos.lha"),
          .sha256 = std::string(kUnproven),
          .files = {{"vbcc_target_m68k-amigaos/targets", "targets"}},
          .bytes = 705685,
          .archive = ArchiveKind::Lha,
          .mirrored = true,
          .pinned_release = true};
}

// The vasm source built for m68k with Motorola syntax; `to` is where its program lands.
ArchivePart vasm_source_part(std::string to) {
  // The output is named from the make folder and the file from the archive's root, so
  // "vasmm68k_mot" in "vasm" has to agree with "vasm/vasmm68k_mot". vasm names its program after
  // CPU and SYNTAX, so changing either argument also changes outputs, files and the callers'
  // paths.
  return {.description = "the vasm assembler (m68k, Motorola syntax)",
          .url = "http://sun.hasenbraten.de/vasm/release/vasm2_0f.tar.gz",
          .sha256 = std::string(kUnproven),
          .files = {{"vasm/vasmm68k_mot", std::move(to)}},
          .bytes = kUnmeasured,
          .make = MakeRecipe{.dir = "vasm",
                             .args = {"CPU=m68k", "SYNTAX=mot"},
                             .variables = {"CC={cc} {sysroot} -w"},
                             .outputs = {"vasmm68k_mot"}},
          .archive = ArchiveKind::TarGz,
          .mirrored = true,
          .pinned_release = true};
}

// The rows that macOS and Linux build from source.
ToolPin acme_from_source() {
  // The commit id is in the address, in the folder the archive unpacks to and, as the file name,
  // in the mirror list, so all three change together. Sources are named one by one: a file that a
  // newer commit adds must be added here too. -lm links the maths library.
  return {.plan = BuildProgram{.dir = "acme-eb138ae78513a1d88c7b9c6c2b4769d806908797/src",
                               .sources = {"acme.c", "alu.c", "cliargs.c", "cpu.c", "dynabuf.c",
                                           "encoding.c", "flow.c", "global.c", "input.c", "macro.c",
                                           "mnemo.c", "output.c", "platform.c", "pseudoopcodes.c",
                                           "section.c", "symbol.c", "tree.c", "typesystem.c"},
                               .link_args = {"-lm"}},
          .adapter_id = "acme",
          .field_key = "program",
          .label = "ACME",
          .version = "0.97",
          .url =
              "https://github.com/meonwax/acme/archive/"
              "eb138ae78513a1d88c7b9c6c2b4769d806908797.tar.gz",
          .sha256 = std::string(kUnproven),
          .vendor = "acme",
          .package = "ACME",
          .member = "acme",
          .bytes = kUnmeasured,
          .pinned_release = true,
          .mirrored = true,
          .archive = ArchiveKind::TarGz};
}

ToolPin vbcc_from_source() {
  // The compiler must stay in front, because the row takes its address, digest and archive kind
  // from the first part. Together the parts fill one tree: four programs in "bin", the Amiga files
  // in "targets" and the settings in "config". For a built part the left path is the make folder
  // plus an output: "vbcc" and "bin/vc" give "vbcc/bin/vc". The configuration is the one part
  // without a mirror copy.
  std::vector<ArchivePart> parts = {
      {.description = "the vbcc compiler and its vc driver",
       .url = "http://phoenix.owl.de/tags/vbcc0_9hP2.tar.gz",
       .sha256 = std::string(kUnproven),
       .files = {{"vbcc/bin/vc", "bin/vc"}, {"vbcc/bin/vbccm68k", "bin/vbccm68k"}},
       .bytes = kUnmeasured,
       .make = MakeRecipe{.dir = "vbcc",
                          .args = {"TARGET=m68k"},
                          .variables = {"CC={cc} -std=c9x {sysroot} -DHAVE_AOS4 -w",
                                        "NCC={cc} {sysroot} -w", "LDFLAGS={sysroot} -lm",
                                        "NLDFLAGS={sysroot} -lm"},
                          .outputs = {"bin/vc", "bin/vbccm68k"},
                          .feed_newlines = true},
       .archive = ArchiveKind::TarGz,
       .mirrored = true,
       .pinned_release = true},
      vasm_source_part("bin/vasmm68k_mot"),
      {.description = "the vlink linker",
       .url = "http://sun.hasenbraten.de/vlink/release/vlink0_18a.tar.gz",
       .sha256 = std::string(kUnproven),
       .files = {{"vlink/vlink", "bin/vlink"}},
       .bytes = kUnmeasured,
       .make =
           MakeRecipe{.dir = "vlink", .variables = {"CC={cc} {sysroot} -w"}, .outputs = {"vlink"}},
       .archive = ArchiveKind::TarGz,
       .mirrored = true,
       .pinned_release = true},
      amiga_target_part(),
      {.description = "the compiler configuration for a Unix host",
       .url = at(kVbccDist, "vbcc_unix_config.tar.gz"),
       .sha256 = std::string(kUnproven),
       .files = {{"config", "config"}},
       .bytes = kUnmeasured,
       .archive = ArchiveKind::TarGz,
       .mirrored = false,
       .pinned_release = true},
  };
  // Copied while parts still holds its elements. Below, plan is filled first and moves the vector
  // out, so calling parts.front() there for the address or digest would read an empty vector.
  const ArchivePart first = parts.front();
  // The member has to equal a right-hand path of a part, here "bin/vc". The size stays unmeasured,
  // since only the Amiga target part has a known one and a partial sum would mislead.
  return {.plan = Assembled{std::move(parts)},
          .adapter_id = "vbcc",
          .field_key = "program",
          .label = "vbcc (Amiga C compiler)",
          .version = "0.9h",
          .url = first.url,
          .sha256 = first.sha256,
          .vendor = "amiga-vbcc",
          .package = "the Amiga C toolchain (vbcc, vasm, vlink)",
          .member = "bin/vc",
          .bytes = kUnmeasured,
          .needs = std::string(kVbccNeeds),
          .pinned_release = true,
          .mirrored = true,
          .archive = first.archive};
}

ToolPin vasm_from_source() {
  // The path given here is where the program lands, so it must be the same text as member below.
  ArchivePart part = vasm_source_part("vasmm68k_mot");
  // plan starts empty because it is the first member filled: moving the part into it at this point
  // would leave no address, digest or archive kind to copy.
  ToolPin pin{.plan = Assembled{},
              .adapter_id = "vasm",
              .field_key = "program",
              .label = "vasm (m68k, Motorola syntax)",
              .version = "2.0f",
              .url = part.url,
              .sha256 = part.sha256,
              .vendor = "amiga-vasm",
              .package = "vasm",
              .member = "vasmm68k_mot",
              .bytes = part.bytes,
              .pinned_release = true,
              .mirrored = true,
              .archive = part.archive};
  pin.plan = Assembled{{std::move(part)}};
  return pin;
}

std::vector<ToolPin> make_linux() {
  // There are no emulator or MEGA65 rows for Linux, so find_pin gives null for "vice-x64sc" in
  // this table.
  return {
      temurin("Java runtime (Temurin JRE)", "OpenJDK21U-jre_x64_linux_hotspot_21.0.12.1_1.tar.gz",
              "jdk-21.0.12.1+1-jre/bin/java", kUnmeasured, ArchiveKind::TarGz, false),
      kickassembler_jar(),
      acme_from_source(),
      vbcc_from_source(),
      vasm_from_source(),
      amiga_ndk(),
  };
}

// An archive row of the tables below: the fields that vary, the rest cleared.
struct Row {
  // The tables write rows as bare lists in this order. A new member belongs at the end with a
  // default, as needs has, or each list must be edited.
  std::string adapter_id;
  std::string field_key;
  std::string label;
  std::string version;
  std::string url;
  std::string vendor;
  std::string package;
  // The path from the archive's root. Some carry a folder with the version in it, as
  // "GTK3VICE-3.9-win64/bin/x64sc.exe" does, and change with it.
  std::string member;
  // The size of the download, not of the member: on Windows the x64sc and petcat rows both give
  // 43865735.
  std::uint64_t bytes;
  ArchiveKind archive;
  // The first of three flags the compiler can't tell apart when swapped: "true, false, true" in
  // the Xemu rows sets this and mirrored, but not programs_folder.
  bool pinned_release;
  bool programs_folder;
  // When true, the last segment of url must also be in the mirror list under the row's digest, or
  // mirror_url finds no copy.
  bool mirrored;
  std::optional<std::string> needs = std::nullopt;
};

// Takes the row by value so that its strings can be moved on. Row has no digest member: each row
// made here gets kUnproven, and writing a computed digest for one of them first needs a member to
// carry it.
ToolPin archive_row(Row row) {
  return {.plan = Archive{},
          .adapter_id = std::move(row.adapter_id),
          .field_key = std::move(row.field_key),
          .label = std::move(row.label),
          .version = std::move(row.version),
          .url = std::move(row.url),
          .sha256 = std::string(kUnproven),
          .vendor = std::move(row.vendor),
          .package = std::move(row.package),
          .member = std::move(row.member),
          .bytes = row.bytes,
          .needs = std::move(row.needs),
          .pinned_release = row.pinned_release,
          .programs_folder = row.programs_folder,
          .mirrored = row.mirrored,
          .archive = row.archive};
}

constexpr std::string_view kMega65Needs = "a MEGA65 ROM file, from the MEGA65 project";
constexpr std::string_view kFsUaeNeeds = "a config and the folder it mounts as a volume";

std::vector<ToolPin> make_windows() {
  using enum ArchiveKind;
  // One address for two rows, since x64sc and petcat are in the same archive; the M65Connect
  // address below serves two rows likewise.
  const std::string vice =
      at(kSourceforge, "vice-emu/releases/binaries/windows/GTK3VICE-3.9-win64.zip");
  const std::string m65 = "https://files.mega65.org/files/M65Connect-Win-Intel_IYhy4D.zip";
  // Used by the assembler part of vbcc and by the separate vasm row, so both fetch the same file.
  // Its size, 222935, is written in both places.
  const std::string vasm = "http://sun.hasenbraten.de/vasm/bin/rel/vasmm68k_mot_Win64.zip";
  // These programs come ready built, so no part has a make recipe. The assembler is at the root of
  // its own archive and goes into "bin" to join the other three programs.
  std::vector<ArchivePart> vbcc_parts = {
      {.description =
           "the vbcc compiler, its vc driver, the vlink linker and the Windows configuration",
       .url = at(kVbccDist, "vbcc_bin_win64.zip"),
       .sha256 = std::string(kUnproven),
       .files = {{"bin/vc.exe", "bin/vc.exe"},
                 {"bin/vbccm68k.exe", "bin/vbccm68k.exe"},
                 {"bin/vlink.exe", "bin/vlink.exe"},
                 {"config", "config"}},
       .bytes = 2357417,
       .archive = Zip,
       .mirrored = true,
       .pinned_release = true},
      {.description = "the vasm assembler (m68k, Motorola syntax)",
       .url = vasm,
       .sha256 = std::string(kUnproven),
       .files = {{"vasmm68k_mot.exe", "bin/vasmm68k_mot.exe"}},
       .bytes = 222935,
       .archive = Zip,
       .mirrored = true,
       .pinned_release = false},
      amiga_target_part(),
  };
  // plan waits until the row is complete, because the address and digest are read from the vector
  // that is moved into it.
  ToolPin vbcc{.plan = Assembled{},
               .adapter_id = "vbcc",
               .field_key = "program",
               .label = "vbcc (Amiga C compiler)",
               .version = "0.9h",
               .url = vbcc_parts.front().url,
               .sha256 = vbcc_parts.front().sha256,
               .vendor = "amiga-vbcc",
               .package = "the Amiga C toolchain (vbcc, vasm, vlink)",
               .member = "bin/vc.exe",
               .bytes = 3463980,
               .needs = std::string(kVbccNeeds),
               .pinned_release = true,
               .mirrored = true,
               .archive = Zip};
  vbcc.plan = Assembled{std::move(vbcc_parts)};
  // Rows may share an adapter but need different field keys, because a lookup stops at the first
  // match: fs-uae has "program" and "launcher", mega65-etherload has "program" and "ftp". ACME is
  // a ready-built archive here, unlike on the other two systems.
  return {
      temurin("Java runtime (Temurin JRE)", "OpenJDK21U-jre_x64_windows_hotspot_21.0.12.1_1.zip",
              "jdk-21.0.12.1+1-jre/bin/java.exe", 48999141, Zip, false),
      kickassembler_jar(),
      archive_row({"vice-x64sc", "program", "VICE x64sc", "3.9", vice, "vice", "VICE",
                   "GTK3VICE-3.9-win64/bin/x64sc.exe", 43865735, Zip, true, true, false}),
      archive_row({"petcat", "program", "petcat", "3.9", vice, "vice", "VICE",
                   "GTK3VICE-3.9-win64/bin/petcat.exe", 43865735, Zip, true, true, false}),
      archive_row({"xemu-xmega65", "program", "Xemu xmega65", "20260807182148-dev",
                   "https://github.lgb.hu/xemu/files/bin/xemu-binaries-win64.zip", "xemu", "Xemu",
                   "xmega65.exe", 2133433, Zip, true, false, true, std::string(kMega65Needs)}),
      archive_row({"acme", "program", "ACME", "0.97",
                   at(kSourceforge, "acme-crossass/win32/acme0.97win.zip"), "acme", "ACME",
                   "acme0.97win/acme/acme.exe", 450785, Zip, true, false, false}),
      archive_row({"winuae", "program", "WinUAE", "6.0.3",
                   "https://download.abime.net/winuae/releases/WinUAE6030_x64.zip", "winuae",
                   "WinUAE", "winuae64.exe", 11374798, Zip, true, true, false,
                   "a .uae config and the folder it mounts as a volume"}),
      archive_row({"fs-uae", "program", "FS-UAE", "3.2.35",
                   at(kFsUae, "FS-UAE/Stable/3.2.35/FS-UAE_3.2.35_Windows_x86-64.zip"), "fs-uae",
                   "FS-UAE", "FS-UAE/Windows/x86-64/fs-uae.exe", 49123213, Zip, true, true, false,
                   std::string(kFsUaeNeeds)}),
      archive_row(
          {"fs-uae", "launcher", "FS-UAE Launcher", "3.2.35",
           at(kFsUae, "FS-UAE-Launcher/Stable/3.2.35/FS-UAE-Launcher_3.2.35_Windows_x86-64.zip"),
           "fs-uae", "FS-UAE Launcher", "FS-UAE-Launcher/Windows/x86-64/fs-uae-launcher.exe",
           56193593, Zip, true, true, false}),
      archive_row({"mega65-etherload", "program", "MEGA65 etherload", "2.5", m65, "m65connect",
                   "M65Connect", "M65Connect/M65Connect Resources/etherload.exe", 139261519, Zip,
                   true, true, false}),
      archive_row({"mega65-etherload", "ftp", "MEGA65 mega65_ftp", "2.5", m65, "m65connect",
                   "M65Connect", "M65Connect/M65Connect Resources/mega65_ftp.exe", 139261519, Zip,
                   true, true, false}),
      std::move(vbcc),
      archive_row({"vasm", "program", "vasm (m68k, Motorola syntax)", "2.0f", vasm, "amiga-vasm",
                   "vasm", "vasmm68k_mot.exe", 222935, Zip, false, false, true}),
      amiga_ndk(),
  };
}

std::vector<ToolPin> make_macos() {
  using enum ArchiveKind;
  const std::string vice =
      at(kSourceforge, "vice-emu/releases/binaries/macosx/vice-arm64-gtk3-3.9.dmg");
  const std::string m65 = "https://files.mega65.org/files/M65Connect-Mac-Universal_vhB25y.zip";
  // The Java row is a full JDK, hence its label and the longer path through "Contents/Home". Disk
  // images and zips are mixed, so check the archive kind for each row.
  return {
      temurin("Java runtime (Temurin JDK)", "OpenJDK21U-jdk_aarch64_mac_hotspot_21.0.12.1_1.tar.gz",
              "jdk-21.0.12.1+1/Contents/Home/bin/java", 200073404, TarGz, true),
      kickassembler_jar(),
      archive_row({"vice-x64sc", "program", "VICE x64sc", "3.9", vice, "vice", "VICE",
                   "vice-arm64-gtk3-3.9/bin/x64sc", 57779331, Dmg, true, true, false}),
      archive_row({"petcat", "program", "petcat", "3.9", vice, "vice", "VICE",
                   "vice-arm64-gtk3-3.9/bin/petcat", 57779331, Dmg, true, true, false}),
      archive_row({"xemu-xmega65", "program", "Xemu xmega65", "20260807182148-dev",
                   "https://github.lgb.hu/xemu/files/bin/xemu-binaries-osx.zip", "xemu", "Xemu",
                   "xmega65", 1623404, Zip, true, false, true, std::string(kMega65Needs)}),
      acme_from_source(),
      archive_row({"amiberry", "program", "Amiberry", "8.3.0",
                   "https://github.com/BlitterStudio/amiberry/releases/download/v8.3.0/"
                   "Amiberry-8.3.0-macOS-universal.dmg",
                   "amiberry", "Amiberry", "Amiberry.app/Contents/MacOS/Amiberry", 52831629, Dmg,
                   true, true, false}),
      archive_row({"fs-uae", "program", "FS-UAE", "3.2.35",
                   at(kFsUae, "FS-UAE/Stable/3.2.35/FS-UAE_3.2.35_macOS_ARM64.dmg"), "fs-uae",
                   "FS-UAE", "FS-UAE.app/Contents/MacOS/fs-uae", 7721877, Dmg, true, true, false,
                   std::string(kFsUaeNeeds)}),
      archive_row(
          {"fs-uae", "launcher", "FS-UAE Launcher", "3.2.35",
           at(kFsUae, "FS-UAE-Launcher/Stable/3.2.35/FS-UAE-Launcher_3.2.35_macOS_ARM64.dmg"),
           "fs-uae", "FS-UAE Launcher", "FS-UAE Launcher.app/Contents/MacOS/fs-uae-launcher",
           47370480, Dmg, true, true, false}),
      archive_row({"mega65-etherload", "program", "MEGA65 etherload", "2.5", m65, "m65connect",
                   "M65Connect", "M65Connect.app/Contents/Resources/etherload.osx", 16601958, Zip,
                   true, true, false}),
      archive_row({"mega65-etherload", "ftp", "MEGA65 mega65_ftp", "2.5", m65, "m65connect",
                   "M65Connect", "M65Connect.app/Contents/Resources/mega65_ftp.osx", 16601958, Zip,
                   true, true, false}),
      vbcc_from_source(),
      vasm_from_source(),
      amiga_ndk(),
  };
}

}  // namespace

std::span<const ToolPin> linux_pins() {
  // The language makes a static local's first construction happen once even when threads race for
  // it, and the others wait. Each table has its own, so asking for one doesn't build the rest.
  static const std::vector<ToolPin> table = make_linux();
  return table;
}

std::span<const ToolPin> macos_pins() {
  static const std::vector<ToolPin> table = make_macos();
  return table;
}

std::span<const ToolPin> windows_pins() {
  static const std::vector<ToolPin> table = make_windows();
  return table;
}

std::span<const ToolPin> builtin_pins() {
  return linux_pins();
}

const ToolPin* find_pin(std::span<const ToolPin> pins, std::string_view adapter_id,
                        std::string_view field_key) {
  // Both keys are compared byte for byte, and both are needed: "vbcc" alone would fit the
  // "program" and the "ndk" row. The pointer is into the caller's span and lasts as long as the
  // rows behind it.
  for (const ToolPin& pin : pins) {
    if (pin.adapter_id == adapter_id && pin.field_key == field_key) return &pin;
  }
  return nullptr;
}

}  // namespace manifest
