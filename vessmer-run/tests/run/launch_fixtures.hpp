// What the run tests share: settings answered from a table, and environment variables set or
// removed for one test and put back after it.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vessmer-run/src/plan/run_plan.hpp"

namespace run_test {

class TableSettings final : public run::LaunchSettings {
 public:
  // (tool, field) -> an answer; a missing entry is "not configured".
  std::map<std::pair<std::string, std::string>, run::SettingAnswer> tools;
  std::string page = "Machine";
  // Every machine question as it reached the caller: tool, field, machine name.
  mutable std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> asked;

  run::SettingAnswer tool_path(std::string_view tool, std::string_view field) const override {
    const auto found = tools.find({std::string(tool), std::string(field)});
    return found == tools.end() ? run::SettingAnswer(std::nullopt) : found->second;
  }
  run::SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override {
    return machine_setting_for(tool, field, std::nullopt);
  }
  run::PasswordAnswer machine_password(std::string_view tool) const override {
    return machine_password_for(tool, std::nullopt);
  }
  run::SettingAnswer machine_setting_for(std::string_view tool, std::string_view field,
                                         const std::optional<std::string>& machine) const override {
    asked.emplace_back(tool, field, machine);
    return std::string("10.0.0.9");
  }
  run::PasswordAnswer machine_password_for(
      std::string_view tool, const std::optional<std::string>& machine) const override {
    asked.emplace_back(tool, "password", machine);
    return std::nullopt;
  }
  std::string settings_page(std::string_view, std::string_view) const override { return page; }
};

// Sets (a value) or unsets (nothing) each variable; restores them all afterwards.
class ScopedVariables {
 public:
  explicit ScopedVariables(std::vector<std::pair<std::string, std::optional<std::string>>> set) {
    for (auto& [name, value] : set) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      apply(name, value);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace run_test
