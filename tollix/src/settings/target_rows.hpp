// What the Target page's row lists send: the distribution contents' rows and the include
// search paths' rows, each addressed by its row id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace distribution_inputs {

struct AddDistributionFiles {};
struct DistributionFilesPicked {
  std::optional<std::vector<std::filesystem::path>> paths;  // none: the picker was cancelled
};
struct AddDistributionFolderContents {};
struct DistributionFolderPicked {
  std::optional<std::filesystem::path> path;
};
struct SetAssetRowName {
  std::uint64_t id = 0;
  std::string name;
};
struct RemoveAssetRow {
  std::uint64_t id = 0;
};
struct MoveAssetRow {
  std::uint64_t id = 0;
  bool up = false;
};
using DistributionInputsMessage =
    std::variant<AddDistributionFiles, DistributionFilesPicked, AddDistributionFolderContents,
                 DistributionFolderPicked, SetAssetRowName, RemoveAssetRow, MoveAssetRow>;

}  // namespace distribution_inputs

namespace include_paths {

struct AddIncludeRow {};
struct EditIncludeRow {
  std::uint64_t id = 0;
  std::string text;
};
struct RemoveIncludeRow {
  std::uint64_t id = 0;
};
struct MoveIncludeRow {
  std::uint64_t id = 0;
  bool up = false;
};
struct BrowseIncludeRow {
  std::uint64_t id = 0;
};
struct IncludeFolderPicked {
  std::optional<std::filesystem::path> path;  // none: the picker was cancelled
  std::uint64_t id = 0;
};
using IncludePathMessage = std::variant<AddIncludeRow, EditIncludeRow, RemoveIncludeRow,
                                        MoveIncludeRow, BrowseIncludeRow, IncludeFolderPicked>;

}  // namespace include_paths
