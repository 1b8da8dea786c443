// How a saved machine meets a connected retro target, and the MEGA65 tool locations as the
// shared setup holds them. Target keys are built by the providers: "ultimate:" + host,
// "apollo:" + host, "mega65:" + address, or "mega65:discovered" for a MEGA65 the tool found by
// itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vessmer-run/src/setup/setup_store.hpp"

namespace machines {

inline constexpr std::string_view kUltimatePrefix = "ultimate:";
inline constexpr std::string_view kApolloPrefix = "apollo:";
inline constexpr std::string_view kMega65Prefix = "mega65:";
inline constexpr std::string_view kDiscovered = "discovered";
inline constexpr std::string_view kEtherloadTool = "mega65-etherload";
inline constexpr std::string_view kMega65FtpDefault =
    "/Applications/M65Connect.app/Contents/Resources/mega65_ftp.osx";
inline constexpr std::string_view kEtherloadDefault =
    "/Applications/M65Connect.app/Contents/Resources/etherload.osx";

// Whether the target key belongs to the machine: the kind's prefix byte for byte, then the
// address with ASCII letters compared without regard to case. A MEGA65 without an address
// belongs to the discovered one; a C64 Ultimate or Apollo without one to none.
[[nodiscard]] bool key_matches(const setup_store::SetupMachine& machine, std::string_view key);

// The MEGA65 address a target key carries: what follows "mega65:", unless it is the
// discovered one.
[[nodiscard]] std::optional<std::string> mega65_key_address(std::string_view key);

// Whether a saved machine of the kind already stands for a connected target reached at
// `address` (C64 Ultimate and Apollo: ASCII letters without regard to case; MEGA65: the
// address from the key byte for byte, or a saved MEGA65 without one for a discovered target).
[[nodiscard]] bool covers(const setup_store::SetupMachine& machine, setup_store::MachineKind kind,
                          std::string_view key, std::string_view address);

// Where mega65_ftp is: the user's setting, else the one the workbench installed, else the
// vendor's default location while a file is there, else empty.
[[nodiscard]] std::string mega65_ftp_location(const setup_store::SetupDocument& document);
// The etherload program as stored (user's, else installed), or empty.
[[nodiscard]] std::string etherload_saved(const setup_store::SetupDocument& document);
// The default location when an existing file (not a folder) is there, else empty.
[[nodiscard]] std::string default_if_present(std::string_view path);

}  // namespace machines
