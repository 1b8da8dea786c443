// What a host file is, for running it: a kind read from its name and its first bytes, and the
// real machine that runs a file of that kind. Neither touches the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace run {

enum class ProgramKind : std::uint16_t {
  C64Program = 0,       // a .prg that loads at $0801
  Mega65Program = 1,    // a .prg that loads at $2001
  OtherProgram = 2,     // a .prg that loads anywhere else
  AmigaExecutable = 3,  // a hunk file
  C64Image = 4,         // .d64, .d71, .g64, .t64, .tap
  Cartridge = 5,        // .crt
  SidTune = 6,          // .sid
  D81Image = 7,
  AdfImage = 8,
  HdfImage = 9,
};
// The code of a file that is none of the kinds.
inline constexpr std::uint16_t kNoProgramKind = 0xFFFF;

struct FileKind {
  std::optional<ProgramKind> kind;
  // Where a program loads; meaningful for the three program kinds only, 0 otherwise.
  std::uint16_t load_address = 0;
  friend bool operator==(const FileKind&, const FileKind&) = default;
};

// Only the extension of `name` is used, and at most the first four bytes of `head`. A .prg,
// .crt or .sid that fails its own test is nothing; it is not tried as an Amiga executable.
[[nodiscard]] FileKind sniff_file_header(std::string_view name, std::string_view head);

// The kind as the 16-bit code the run dialogs and menus pass around.
[[nodiscard]] std::uint16_t kind_code(const FileKind& kind);

// The display name of the machine that runs a file of that code ("C64 Ultimate", "MEGA65",
// "Apollo"), or why no machine does.
struct MachineReason {
  std::string text;
  friend bool operator==(const MachineReason&, const MachineReason&) = default;
};
using MachineForKind = std::variant<std::string_view, MachineReason>;
[[nodiscard]] MachineForKind machine_for_kind(std::uint16_t kind, std::uint16_t load_address);

}  // namespace run
