/*
 * Tells from a file's name and first bytes what kind of program or image it is, and then which
 * machine runs that kind. `sniff_file_header` goes by the extension first and reads the bytes
 * where the extension needs proof or settles nothing. `kind_code` turns the result into a number,
 * and `machine_for_kind` answers that number with a machine or with the reason there is none.
 */
#include "vessmer-file-manager/src/run/file_kind.hpp"

#include <array>
#include <cstdio>

#include "vessmer-file-manager/src/run/text_file.hpp"

namespace run {
namespace {

constexpr std::uint32_t kHunkHeader = 0x000003F3;

std::uint8_t byte_at(std::string_view head, std::size_t at) {
  // `char` may be signed: without the cast a byte of 0xF3 could widen to a negative value and fill
  // the upper bits.
  return static_cast<std::uint8_t>(head[at]);
}

bool starts_with_four(std::string_view head, std::string_view signature) {
  return head.size() >= 4 && head.substr(0, 4) == signature;
}

FileKind amiga_or_nothing(std::string_view head) {
  if (head.size() < 4) return {};
  // The first byte is the highest: 00 00 03 F3 gives 0x000003F3, the value tested below.
  const std::uint32_t first = std::uint32_t{byte_at(head, 0)} << 24 |
                              std::uint32_t{byte_at(head, 1)} << 16 |
                              std::uint32_t{byte_at(head, 2)} << 8 | byte_at(head, 3);
  if (first == kHunkHeader) return {ProgramKind::AmigaExecutable};
  return {};
}

FileKind program(std::string_view head) {
  // Two bytes of load address and at least one byte after them.
  if (head.size() < 3) return {};
  // The low byte comes first: 01 08 gives 0x01 | 0x08 << 8 = 0x0801.
  const auto load = static_cast<std::uint16_t>(byte_at(head, 0) | byte_at(head, 1) << 8);
  if (load == 0x0801) return {ProgramKind::C64Program, load};
  if (load == 0x2001) return {ProgramKind::Mega65Program, load};
  return {ProgramKind::OtherProgram, load};
}

}  // namespace

FileKind sniff_file_header(std::string_view name, std::string_view head) {
  const std::optional<std::string> extension = lower_extension(name);
  // The extensions tested below all have three characters, so a name with another length, or with
  // none, is judged by its bytes alone.
  if (!extension || extension->size() != 3) return amiga_or_nothing(head);
  const std::string_view e = *extension;
  if (e == "prg") return program(head);
  // The disk and tape images are taken by extension alone, so `head` may be empty for them.
  if (e == "d64" || e == "d71" || e == "g64" || e == "t64" || e == "tap")
    return {ProgramKind::C64Image};
  if (e == "d81") return {ProgramKind::D81Image};
  if (e == "adf") return {ProgramKind::AdfImage};
  if (e == "hdf") return {ProgramKind::HdfImage};
  if (e == "crt")
    return starts_with_four(head, "C64 ") ? FileKind{ProgramKind::Cartridge} : FileKind{};
  if (e == "sid")
    return starts_with_four(head, "PSID") || starts_with_four(head, "RSID")
               ? FileKind{ProgramKind::SidTune}
               : FileKind{};
  return amiga_or_nothing(head);
}

std::uint16_t kind_code(const FileKind& kind) {
  return kind.kind ? static_cast<std::uint16_t>(*kind.kind) : kNoProgramKind;
}

MachineForKind machine_for_kind(std::uint16_t kind, std::uint16_t load_address) {
  switch (kind) {
    case std::uint16_t(ProgramKind::C64Program):
    case std::uint16_t(ProgramKind::C64Image):
    case std::uint16_t(ProgramKind::Cartridge):
    case std::uint16_t(ProgramKind::SidTune):
    case std::uint16_t(ProgramKind::D81Image):
      return std::string_view("C64 Ultimate");
    case std::uint16_t(ProgramKind::Mega65Program):
      return std::string_view("MEGA65");
    case std::uint16_t(ProgramKind::AmigaExecutable):
      return std::string_view("Apollo");
    case std::uint16_t(ProgramKind::OtherProgram): {
      // Room for four hex digits and the closing zero byte. A 16-bit address needs no more: 0xC000
      // prints as `C000`.
      std::array<char, 5> hex{};
      std::snprintf(hex.data(), hex.size(), "%04X", unsigned{load_address});
      return MachineReason{"It loads at $" + std::string(hex.data()) +
                           ", not at a C64's $0801 or a MEGA65's $2001, so no machine is sure to "
                           "run it"};
    }
    case std::uint16_t(ProgramKind::AdfImage):
    case std::uint16_t(ProgramKind::HdfImage):
      return MachineReason{"Running an Amiga disk image on the machine is not built yet"};
    default:
      return MachineReason{"It is not a program"};
  }
}

}  // namespace run
