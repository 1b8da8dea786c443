// Project-wide search: Search in Files and Go to Definition.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tollix_app {
struct Workbench;
}

namespace search {

// What the Search tab sends: its input, its option buttons and its result rows.
namespace search_message {
struct QueryEdited {
  std::string text;
};
struct Clear {};
struct Run {};
struct ToggleMatchCase {};
struct ToggleWholeWord {};
struct ToggleRegex {};
struct OpenResult {
  std::uint64_t index = 0;
};
}  // namespace search_message
using SearchMessage =
    std::variant<search_message::QueryEdited, search_message::Clear, search_message::Run,
                 search_message::ToggleMatchCase, search_message::ToggleWholeWord,
                 search_message::ToggleRegex, search_message::OpenResult>;

// The Search tab's state: its query, options, pending request and last answer.
struct SearchState {
  std::string query;
  bool match_case = false;
  bool whole_word = false;
  bool regex = false;
};

// Starts looking for the word's definition; the answer arrives later.
void go_to_definition(tollix_app::Workbench& wb, std::string_view word);

}  // namespace search
