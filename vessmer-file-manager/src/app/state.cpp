/*
 * Supplies the parts of the state that need full types or the key tables, above all the notices
 * log, which other updates write through push_notice.
 */
#include "vessmer-file-manager/src/app/state.hpp"

#include <utility>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "zqm-core/src/keys.hpp"

namespace app {

// Defaulted here and not in the header because destroying the unique_ptr members needs the
// complete queue and approval types.
FileManager::FileManager() = default;
FileManager::FileManager(FileManager&&) noexcept = default;
FileManager& FileManager::operator=(FileManager&&) noexcept = default;
FileManager::~FileManager() = default;

std::uint32_t modifier_bits(const toolkit::Modifiers& modifiers) {
  return (modifiers.shift ? kShift : 0u) | (modifiers.control ? kCtrl : 0u) |
         (modifiers.alt ? kAlt : 0u) | (modifiers.logo ? kLogo : 0u);
}

bool host_takes(const FileManager& fm, std::string_view stored) {
  // Tested first, since calling an empty std::function throws.
  return fm.host_takes_key && fm.host_takes_key(stored);
}

std::optional<std::string> key_hint(const FileManager& fm, std::string_view stored) {
  if (host_takes(fm, stored)) return std::nullopt;
  return keys::key_hint_text(stored);
}

void push_notice(FileManager& fm, std::string text, std::uint8_t level) {
  fm.notices.push_back({std::move(text), level});
  ++fm.notices_pushed;
  // Level 0 notices leave the panel as the user has it.
  if (level != 0) {
    fm.notices_tab = 0;
    fm.notices_hidden = false;
  }
  if (fm.notices.size() > kMostNotices) {
    // Drops the oldest from the front: with 201 notices, 201 - 200 = 1 goes. notices_pushed keeps
    // counting regardless.
    fm.notices.erase(
        fm.notices.begin(),
        fm.notices.begin() + static_cast<std::ptrdiff_t>(fm.notices.size() - kMostNotices));
  }
}

Notice notice_level1(std::string_view text) {
  return {std::string(text), 1};
}

}  // namespace app
