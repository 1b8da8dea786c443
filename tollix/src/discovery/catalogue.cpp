/*
 * Keeps the constant tables of known programs and of the setup wizard's rows, with the lookups and
 * text built over them. The two tables meet through a pair of strings: a row's tool and field
 * equal a known tool's adapter_id and field_key, and language_tools_text crosses from one to the
 * other that way. Two further functions cut a version and the leading lines out of a probe's
 * output. The wizard's language sentences and labels are assembled from the rows on each call, so
 * changing a row's title or role changes them too.
 */
#include "tollix/src/discovery/catalogue.hpp"

#include <algorithm>
#include <array>

#include "zqm-core/src/unicode.hpp"

namespace discovery {
namespace {

using tool_probe::Note;
using tool_probe::Run;

// Serves both as the text that proves the program is Java and as the version prefix. Output
// holding version "17.0.2" gives 17.0.2, since the marker ends at the closing quote.
constexpr std::string_view kJavaBanner = "version \"";
// The space is an end too, so a version stops at the first blank as well as at the line end:
// "Version: 1.2 beta" gives 1.2.
constexpr std::string_view kLineEnd = " \r\n";

// Built on the first call and kept until the program ends, because the entries own vectors. It is
// never changed afterwards, so pointers and spans into it stay valid. One adapter_id may have
// several entries, but each pair of adapter_id and field_key occurs once. The file names and probe
// arguments are ordered lists.
const std::vector<KnownTool>& table() {
  static const std::vector<KnownTool> tools{
      {"kickassembler",
       "java",
       "Java runtime",
       {"java"},
       Run{{"-version"}, kJavaBanner, VersionMarker{kJavaBanner, "\""}, false}},
      {"kickassembler",
       "jar",
       "KickAssembler",
       {"KickAss.jar", "KickAssembler.jar", "kickass.jar"},
       Run{{}, "Kick Assembler", VersionMarker{"Kick Assembler v", kLineEnd}, true}},
      {"acme",
       "program",
       "ACME assembler",
       {"acme"},
       Run{{"--version"}, "This is ACME", VersionMarker{"release ", " ,"}, false}},
      {"vasm",
       "program",
       "vasm (m68k, mot syntax)",
       {"vasmm68k_mot"},
       Run{{}, "vasm M68k", VersionMarker{"vasm ", " "}, false}},
      {"vbcc",
       "program",
       "vbcc driver (vc)",
       {"vc"},
       Run{{"+NUL", "-v"}, "vc frontend for vbcc", std::nullopt, false}},
      {"petcat",
       "program",
       "petcat",
       {"petcat"},
       Run{{"-help"}, "Basic list/crunch utility", VersionMarker{"(VICE ", ")"}, false}},
      {"vice-x64sc",
       "program",
       "VICE x64sc",
       {"x64sc"},
       Note{"x64sc publishes no version: `-version` answers \"argv[0] is NULL\", and `-help` "
            "only answers by booting the emulator. VICE's version comes from petcat, in the "
            "same bin/"}},
      {"xemu-xmega65",
       "program",
       "Xemu xmega65",
       {"xmega65", "xemu-xmega65"},
       Note{"Xemu has no flag that answers without starting the emulator — so Tollix reports the "
            "file it found and identifies nothing"}},
      {"mega65-etherload",
       "program",
       "MEGA65 etherload",
       {"etherload.osx", "etherload"},
       Run{{"--help"},
           "MEGA65 Ethernet Loading Tool",
           VersionMarker{"Version: ", kLineEnd},
           false}},
      {"mega65-etherload",
       "ftp",
       "MEGA65 mega65_ftp",
       {"mega65_ftp.osx", "mega65_ftp"},
       Run{{"-h"},
           "MEGA65 SD card file transfer tool",
           VersionMarker{"version: ", kLineEnd},
           false}},
      {"fs-uae",
       "program",
       "FS-UAE",
       {"fs-uae"},
       Note{"FS-UAE is not started to be identified, since a run can open the emulator — so "
            "Tollix reports the file it found and identifies nothing"}},
      {"fs-uae",
       "launcher",
       "FS-UAE Launcher",
       {"fs-uae-launcher"},
       Note{"the Launcher has no version flag, and running it opens its window — so Tollix "
            "reports the file it found and identifies nothing"}},
      {"amiberry",
       "program",
       "Amiberry",
       {"amiberry", "Amiberry"},
       Run{{"-h"}, "Amiberry v", VersionMarker{"Amiberry v", kLineEnd}, false}},
      {"winuae",
       "program",
       "WinUAE",
       {"winuae64", "winuae"},
       Note{"WinUAE has no version flag, and running it starts the emulator — so Tollix "
            "reports the file it found and identifies nothing"}},
  };
  return tools;
}

}  // namespace

std::span<const KnownTool> known_tools() {
  return table();
}

// Both keys are needed: "kickassembler" alone would fit the Java runtime as well as the jar.
const KnownTool* known_tool(std::string_view adapter_id, std::string_view field_key) {
  for (const KnownTool& tool : table()) {
    if (tool.adapter_id == adapter_id && tool.field_key == field_key) return &tool;
  }
  return nullptr;
}

std::optional<std::string> cut_version(std::string_view output,
                                       const std::optional<VersionMarker>& marker) {
  if (!marker) return std::nullopt;
  // Only the first occurrence of the prefix is tried; if nothing usable follows it, later ones are
  // not looked at.
  const std::size_t at = output.find(marker->prefix);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = output.substr(at + marker->prefix.size());
  // With no end character, find_first_of gives npos and substr keeps the whole remainder. For
  // ACME, "release 0.97 (" becomes "0.97", as the space is among its ends.
  rest = rest.substr(0, rest.find_first_of(marker->ends));
  const std::string_view version = zqm::unicode::trim(rest);
  // The cut happens before the trim, so when a space is an end, two spaces after "vasm" leave an
  // empty cut and no version.
  if (version.empty()) return std::nullopt;
  return std::string(version);
}

// Blank lines are passed over without counting towards the limit: "\r\nA\r\n\r\n  B" gives "A" and
// "  B", the indent kept.
std::vector<std::string> probe_output_lines(std::string_view output) {
  std::vector<std::string> lines;
  while (!output.empty() && lines.size() < 3) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // Steps past the newline as well. A last line without one consumes everything left, which ends
    // the loop.
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The trim serves only to test for blankness; the line is stored as it was printed.
    if (!zqm::unicode::trim(line).empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace discovery

namespace setup_wizard {

// The switch covers each enumerator. The empty view after it answers a value outside the enum,
// which a stored number converted to ToolRole could be.
std::string_view role_text(ToolRole role) {
  switch (role) {
    case ToolRole::Language:
      return "turns your source into a program";
    case ToolRole::Emulator:
      return "runs the program on this PC";
    case ToolRole::Hardware:
      return "puts the program on the real machine";
    case ToolRole::Runtime:
      return "needed by another tool — KickAssembler runs on it";
    case ToolRole::FrontEnd:
      return "optional, beside the tool it belongs to — a front end, not an alternative";
  }
  return {};
}

}  // namespace setup_wizard

namespace setup {
namespace {

using setup_wizard::ToolRole;

// Row order is the order in which languages are named in the summary. Two Language rows share the
// title "Assembly", so kind_languages lists it once and language_tools_text adds the tool's name.
// The array size must match the rows: a larger one would add blank rows, and these default to the
// Language role.
constexpr std::array<SetupToolRow, 5> kC64{{
    {"kickassembler", "java", "Java runtime",
     "KickAssembler is a Java program, and Windows doesn't include Java. You won't write any "
     "Java; this only starts the assembler.",
     ToolRole::Runtime},
    {"kickassembler", "jar", "Assembly",
     "**6502 assembly**, the C64's own language. Most C64 games and demos were written in it. "
     "KickAssembler turns it into a `.prg`, and VICE, on the next step, runs it.",
     ToolRole::Language},
    {"acme", "program", "Assembly",
     "**6502 assembly** again, written for ACME instead of KickAssembler: the same CPU, a "
     "different spelling (`!byte` rather than `.byte`). ACME needs no Java. It turns your source "
     "into a `.prg`, and VICE, on the next step, runs it. One of the two assemblers is enough.",
     ToolRole::Language},
    {"petcat", "program", "BASIC",
     "**Commodore BASIC V2**, the language the C64 starts up in. You type it as plain text; "
     "petcat turns it into a `.prg` you can RUN. petcat comes with VICE, the C64 emulator, so "
     "this download also gives you a C64 to run programs on.",
     ToolRole::Language},
    {"vice-x64sc", "program", "A C64 on this PC",
     "**VICE** emulates the C64. With it installed, **▶ Run** opens a C64 with your program "
     "loaded.",
     ToolRole::Emulator},
}};

// acme and petcat are offered for the C64 too, but petcat's title here is "BASIC 65", which is why
// title lookups take the kind. No two Language rows share a title, so the labels stay without tool
// names.
constexpr std::array<SetupToolRow, 5> kMega65{{
    {"acme", "program", "Assembly",
     "**45GS02 assembly**: the 6502 extended, and the way to reach the MEGA65's own hardware. "
     "ACME assembles it.",
     ToolRole::Language},
    {"petcat", "program", "BASIC 65",
     "**BASIC 65**, the MEGA65's own BASIC, with many commands the C64 lacks. petcat turns your "
     "text into a `.prg`.",
     ToolRole::Language},
    {"xemu-xmega65", "program", "A MEGA65 on this PC",
     "**Xemu** emulates the MEGA65, so **▶ Run** shows your program without the real machine.",
     ToolRole::Emulator},
    {"mega65-etherload", "program", "Send a program to your MEGA65",
     "**etherload** sends a freshly built program over the network to a running MEGA65 and "
     "starts it. It comes with M65Connect.",
     ToolRole::Hardware},
    {"mega65-etherload", "ftp", "Copy files to its SD card",
     "**mega65_ftp** copies data files (images, music, disk images) to the MEGA65's SD card. "
     "Only **Put Assets** uses it.",
     ToolRole::Hardware},
}};

// The two emulators share a title without consequence, since only Language titles are merged or
// counted. The launcher has the field "launcher" under the same tool as FS-UAE, and its FrontEnd
// role keeps it from counting as an emulator.
constexpr std::array<SetupToolRow, 5> kAmiga{{
    {"vasm", "program", "Assembly",
     "**68000 assembly**, the Amiga's native language and the one its hardware manuals use. "
     "vasm assembles it.",
     ToolRole::Language},
    {"vbcc", "program", "C",
     "**C** for the Amiga, calling the real operating system. vbcc compiles and links it into "
     "an Amiga program.",
     ToolRole::Language},
    {"winuae", "program", "An Amiga on this PC",
     "**WinUAE** emulates the Amiga, and has done so on Windows for decades. Unlike the C64 and "
     "MEGA65 emulators, you set up the Amiga it runs yourself; see below.",
     ToolRole::Emulator},
    {"fs-uae", "program", "An Amiga on this PC",
     "**FS-UAE** is the other Amiga emulator Tollix can start. You only need one of the two.",
     ToolRole::Emulator},
    {"fs-uae", "launcher", "A window to set the Amiga up",
     "**FS-UAE Launcher** is FS-UAE's settings window: it writes the machine configuration, "
     "imports your Kickstart ROMs and starts the emulator. Without it, FS-UAE only runs a "
     "config file you write by hand. It installs next to FS-UAE, which is how FS-UAE finds it.",
     ToolRole::FrontEnd},
}};

// tool_role searches just the kinds named here. The same strings are compared in setup_tool_rows,
// real_hardware_phrase and setup_menu_item, so a new kind has to be added in each of them.
constexpr std::array<std::string_view, 3> kKinds{"c64", "mega65", "amiga"};

}  // namespace

// The match is case-sensitive. The empty span for an unknown kind lets the functions below run
// their loops zero times and come out with no result.
std::span<const SetupToolRow> setup_tool_rows(std::string_view kind) {
  if (kind == "c64") return kC64;
  if (kind == "mega65") return kMega65;
  if (kind == "amiga") return kAmiga;
  return {};
}

std::span<const std::string_view> setup_kinds() {
  return kKinds;
}

// The first match across the kinds wins: acme is answered from the C64 rows and its MEGA65 row is
// never reached. A setting therefore has to keep one role in all the tables.
std::optional<ToolRole> tool_role(std::string_view tool, std::string_view field) {
  for (const std::string_view kind : kKinds) {
    for (const SetupToolRow& row : setup_tool_rows(kind)) {
      if (row.tool == tool && row.field == field) return row.role;
    }
  }
  return std::nullopt;
}

// The role test matters for tools with several rows: for "c64" and "kickassembler" the Java row
// comes first, but it is a Runtime, so the result is "Assembly" from the jar row.
std::optional<std::string_view> language_title(std::string_view kind, std::string_view tool) {
  for (const SetupToolRow& row : setup_tool_rows(kind)) {
    if (row.role == ToolRole::Language && row.tool == tool) return row.title;
  }
  return std::nullopt;
}

std::vector<std::string_view> kind_languages(std::string_view kind) {
  std::vector<std::string_view> titles;
  for (const SetupToolRow& row : setup_tool_rows(kind)) {
    if (row.role == ToolRole::Language && std::ranges::find(titles, row.title) == titles.end())
      titles.push_back(row.title);
  }
  return titles;
}

std::string language_summary(std::string_view kind) {
  const std::vector<std::string_view> languages = kind_languages(kind);
  // An unknown kind ends here, so the hardware phrase below is not asked for a kind it would
  // answer with empty text.
  if (languages.empty()) return {};
  std::string list(languages.front());
  for (std::size_t i = 1; i < languages.size(); ++i) {
    // The last title is joined with "and", earlier ones with commas: two give "A and B", three "A,
    // B and C".
    list += i + 1 == languages.size() ? " and " : ", ";
    list += languages[i];
  }
  std::string text = "Write " + list;
  const auto rows = setup_tool_rows(kind);
  // For "mega65" the finished text is "Write Assembly and BASIC 65, and run it here in an emulator
  // or on a real MEGA65."
  if (std::ranges::any_of(rows, [](const SetupToolRow& r) { return r.role == ToolRole::Emulator; }))
    text += ", and run it here in an emulator";
  text += " or ";
  text += real_hardware_phrase(kind);
  text += ".";
  return text;
}

std::optional<std::string> language_tools_text(std::string_view kind, std::string_view tool) {
  const std::optional<std::string_view> title = language_title(kind, tool);
  if (!title) return std::nullopt;
  const auto rows = setup_tool_rows(kind);
  // The count includes the tool's own row, so 1 means that no other language shares the title.
  const auto same = std::ranges::count_if(rows, [&](const SetupToolRow& r) {
    return r.role == ToolRole::Language && r.title == *title;
  });
  // On "mega65", acme is plain "Assembly"; on "c64" the count is 2 and the label becomes "Assembly
  // · ACME assembler".
  if (same == 1) return std::string(*title);
  // language_title has already found a Language row for this tool, so the loop returns at that
  // same row. Its field then completes the key for the known tool's name.
  for (const SetupToolRow& row : rows) {
    if (row.role != ToolRole::Language || row.tool != tool) continue;
    const discovery::KnownTool* entry = discovery::known_tool(row.tool, row.field);
    // A row whose tool and field have no entry among the known tools gets no label at all, not a
    // bare title.
    if (entry == nullptr) return std::nullopt;
    return std::string(*title) + " · " + std::string(entry->name);
  }
  return std::nullopt;
}

// The phrases start in lower case with "on" because language_summary places them after " or ".
std::string_view real_hardware_phrase(std::string_view kind) {
  if (kind == "c64") return "on a C64 Ultimate";
  if (kind == "mega65") return "on a real MEGA65";
  if (kind == "amiga") return "on an Apollo Vampire V4";
  return {};
}

// Unlike the phrase above, an unknown kind still gets usable text, so the menu item is never
// blank.
std::string_view setup_menu_item(std::string_view kind) {
  if (kind == "c64") return "Set Up Commodore 64…";
  if (kind == "mega65") return "Set Up MEGA65…";
  if (kind == "amiga") return "Set Up Amiga…";
  return "Set Up Machine…";
}

}  // namespace setup
