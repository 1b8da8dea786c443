// The Docs catalogue of a target: its built-in documents, then on an Amiga target the autodoc
// files of the NDK configured for it.
#pragma once

#include <filesystem>
#include <optional>

#include "tollix/src/autodocs/ndk_autodocs.hpp"
#include "tollix/src/catalog/doc_entry.hpp"
#include "tollix/src/project/active_target.hpp"

namespace autodocs {

// The built-in documents of the target's machine and toolchain: quick, nothing read from disk.
[[nodiscard]] docs::Catalogue builtin_catalogue(const project::ActiveTarget& context);

// The NDK's autodocs folder of an Amiga target, when one is configured; none for other targets.
[[nodiscard]] std::optional<std::filesystem::path> ndk_folder(const project::ActiveTarget& context);

// The catalogue with the NDK's pages after its documents, then what could not be read or was
// left out, in the "NDK Autodoc read errors" document, last.
[[nodiscard]] docs::Catalogue with_ndk(const docs::Catalogue& catalogue, NdkAutodocs ndk);

// Both at once, the folder read here: never fails.
[[nodiscard]] docs::Catalogue load_catalogue(const project::ActiveTarget& context);

}  // namespace autodocs
