// The question a git write asks when it was refused because its repository is not trusted, and
// what answering it does: the repository joins the trusted ones, and the refused job runs again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/source_control/source_control.hpp"

namespace tollix_app {

struct Workbench;
struct ConfirmDialog;
namespace confirm_action {
struct TrustRepository;
}

// `named` is what the write would run, `doing` says what the write was ("staging"), `retry`
// is the job to run again once the repository is trusted.
[[nodiscard]] ConfirmDialog trust_question(const std::filesystem::path& root,
                                           const std::vector<std::string>& named,
                                           std::string_view doing,
                                           std::optional<source_control::GitJob> retry);

// Trusts the repository and starts the refused job again; a failure goes to the status line.
void accept_trust(Workbench& wb, const confirm_action::TrustRepository& action);

}  // namespace tollix_app
