// The three machines a target can name: their languages, the hardware register found at an
// address, and the register reference pages generated from the same tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/lang/registry.hpp"

namespace vessmer_text {

struct Register {
  std::string_view name;
  std::string_view description;
};

struct MachineProfile {
  std::string_view id;
  std::string_view display_name;
  std::span<const std::string_view> language_ids;  // preference order
  const Register* (*register_at)(std::uint32_t address);
  std::span<const ReferencePage> reference_pages;

  // The registry records of `language_ids`.
  std::vector<const Language*> languages() const;
};

namespace machine {

// C64 and MEGA65 rows; `last` is 0 for a single register, else a block's last address.
struct RegisterRow {
  std::uint16_t address;
  std::uint16_t last;
  Register reg;
};

struct CustomChipRow {
  Register reg;
  std::string_view chips;
  std::uint16_t offset;  // the 680x0 address is $DFF000 + offset
  std::uint8_t access;   // 0 R, 1 W, 2 strobe, 3 early read
  std::uint8_t copper;   // 0 yes, 1 never, 2 only with COPCON's danger bit
  bool ecs;
  bool aga;
};

struct CiaRow {
  Register reg;
  std::uint32_t address;
  std::uint32_t index;
};

extern const std::array<MachineProfile, 3> PROFILES;

// Exact, case-sensitive; no aliases.
const MachineProfile* by_id(std::string_view id);

std::span<const CustomChipRow> amiga_custom_chips();
std::span<const CiaRow> amiga_cias();
const Register* amiga_register_at(std::uint32_t address);
const std::string& amiga_custom_page();
const std::string& amiga_cia_page();

}  // namespace machine
}  // namespace vessmer_text
