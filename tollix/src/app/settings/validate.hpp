// Turning the Target page's form back into a target: every rule in a fixed order, the first
// one that fails ending it with one line of text.
#pragma once

#include <expected>
#include <string>

#include "tollix/src/project/manifest.hpp"

namespace target_page {
struct TargetForm;
}

namespace project {

// The target the form describes, made from `stored` (the target the form was built from);
// neither argument changes. Fails with the first broken rule's text; a blank entry passes.
[[nodiscard]] std::expected<Target, std::string> validate_target(
    const target_page::TargetForm& form, const Target& stored);

// Whether the form's command line, trimmed, is still its toolchain's default.
[[nodiscard]] bool command_is_default(const target_page::TargetForm& form);

}  // namespace project
