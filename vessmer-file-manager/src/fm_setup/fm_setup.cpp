/*
 * Wraps each change in a callback for the setup store, which hands it the document to edit in
 * place. The callback's result becomes the function's result, so an error from an edit reaches the
 * caller. Functions with a value to report go through update, the others through update_document.
 */
#include "vessmer-file-manager/src/fm_setup/fm_setup.hpp"

namespace fm_setup {

namespace {

constexpr std::string_view kEtherload = "mega65-etherload";

}  // namespace

std::expected<std::optional<std::string>, SetupError> save_machine(
    const std::filesystem::path& setup, std::string_view drawer) {
  using Answer = std::expected<std::optional<std::string>, SetupError>;
  return setup_store::update(setup, [&](setup_store::SetupDocument& document) -> Answer {
    const auto apollo = setup_store::default_machine(document, setup_store::MachineKind::apollo);
    // An empty optional is a success meaning no default Apollo; callers must tell it from an
    // error.
    if (!apollo) return std::optional<std::string>{};
    auto changed = setup_store::set_machine_drawer(document, apollo->id, drawer);
    if (!changed) return std::unexpected(std::move(changed.error()));
    return std::optional<std::string>{apollo->name};
  });
}

std::expected<setup_store::AdoptedMachine, SetupError> mega65_ftp_tool(
    const std::filesystem::path& setup, setup_store::MachineKind kind,
    std::optional<std::string_view> name, std::optional<std::string_view> address,
    std::optional<std::string_view> ftp_location) {
  return setup_store::update(
      setup,
      [&](setup_store::SetupDocument& document)
          -> std::expected<setup_store::AdoptedMachine, SetupError> {
        auto adopted = setup_store::adopt_machine(document, kind, address, name.value_or(""));
        // Leaves before the etherload field is touched, so no location is set for a machine that
        // could not be adopted.
        if (!adopted) return adopted;
        // A missing location skips the call and keeps the stored field; passing none on would
        // remove it instead.
        if (ftp_location) setup_store::set_tool_field(document, kEtherload, "ftp", *ftp_location);
        return adopted;
      });
}

std::expected<void, SetupError> etherload_program(const std::filesystem::path& setup,
                                                  std::string_view program) {
  return setup_store::update_document(
      setup, [&](setup_store::SetupDocument& document) -> std::expected<void, SetupError> {
        setup_store::set_tool_field(document, kEtherload, "program", program);
        return {};
      });
}

std::expected<void, SetupError> save_tools(const std::filesystem::path& setup,
                                           const std::vector<ToolSetting>& settings) {
  return setup_store::update_document(
      setup, [&](setup_store::SetupDocument& document) -> std::expected<void, SetupError> {
        // Applied in list order, so when two settings name the same tool and field, the later one
        // wins.
        for (const ToolSetting& setting : settings) {
          setup_store::set_tool_field(
              document, setting.tool, setting.field,
              setting.value ? std::optional<std::string_view>(*setting.value) : std::nullopt);
        }
        return {};
      });
}

}  // namespace fm_setup
