#include "vessmer-run/src/execute/run_worker.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/deploy/deploy_folder.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run {

namespace {

namespace process = platform::process;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

constexpr unsigned char kLoader[] = {
    0x01, 0x08,                                                  // load address $0801
    0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00,  // 10 SYS 2061
    0x00, 0x00,                                                  // end of the BASIC program
    // copy $081B-$0851 to $033C-$0372 and jump there
    0xA2, 0x36, 0xBD, 0x1B, 0x08, 0x9D, 0x3C, 0x03, 0xCA, 0x10, 0xF7, 0x4C, 0x3C, 0x03, 0xA9, 0x01,
    0xA2, 0x08, 0xA0, 0x01, 0x20, 0xBA, 0xFF,              // SETLFS 1, 8, 1
    0xA9, 0x01, 0xA2, 0x6E, 0xA0, 0x03, 0x20, 0xBD, 0xFF,  // SETNAM "*" at $036E
    0xA9, 0x00, 0x20, 0xD5, 0xFF, 0xB0, 0x16,              // LOAD; on error, the final jump
    0x86, 0x2D, 0x84, 0x2E, 0x20, 0x33, 0xA5,              // end of program, relink lines
    // "RUN" and a return into the keyboard buffer
    0xA2, 0x03, 0xBD, 0x6F, 0x03, 0x9D, 0x77, 0x02, 0xCA, 0x10, 0xF7, 0xA9, 0x04, 0x85, 0xC6, 0x4C,
    0x74, 0xA4,              // BASIC warm start
    0x2A,                    // "*"
    0x52, 0x55, 0x4E, 0x0D,  // "RUN" and a carriage return
};
static_assert(sizeof kLoader == 83);

std::span<const char> as_bytes(std::string_view text) {
  return {text.data(), text.size()};
}

// A refusal of a request that went without the machine's password says why none went.
std::string device_error(const std::string& label, const ultimate_api::UltimateError& error,
                         bool password_kept_back) {
  if (password_kept_back && std::holds_alternative<ultimate_api::PasswordRejected>(error))
    return label + ": " + c64u::own_host_refusal_text();
  return label + ": " + ultimate_api::fmt_error(error);
}

ultimate_api::UltimateClient client_for(const std::string& host,
                                        const std::optional<platform::Secret>& password) {
  return ultimate_api::UltimateClient(host, password, ultimate_api::kOrdinaryTimeouts);
}

RunReport run_ultimate(const std::string& bytes, const std::string& label, const auto& action,
                       auto operation, const std::string& success) {
  const auto client = client_for(action.host, action.password);
  if (auto sent = operation(client, as_bytes(bytes)); !sent) {
    return std::unexpected(device_error(label, sent.error(), action.password_kept_back));
  }
  return success;
}

RunReport mount(const std::string& bytes, const std::string& label, const Mount& action) {
  const auto client = client_for(action.host, action.password);
  const auto type = static_cast<ultimate_api::UltimateDriveType>(action.drive_type);
  if (auto mounted = ultimate_api::mount(client, as_bytes(bytes), type); !mounted) {
    return std::unexpected(device_error(label, mounted.error(), action.password_kept_back));
  }
  const std::string where = label + " (" + action.host + ")";
  if (!action.run_after_mount) return "mounted on drive A of " + where;
  // The image stays mounted when the loader does not arrive.
  if (auto loaded = ultimate_api::run_prg(client, as_bytes(c64_loader())); !loaded) {
    return std::unexpected(device_error(label, loaded.error(), action.password_kept_back));
  }
  return "mounted on " + where + "; loading the first program from drive 8 can take a while";
}

RunReport tool(const std::string& label, const Tool& action) {
  auto output = run_tool(action.program, action.arguments, action.time_limit, label);
  if (!output) return std::unexpected(std::move(output.error()));
  // A known cause decides whatever the exit code: the tool may say it and still end with 0.
  const std::vector<std::string_view> lines =
      blank_free_lines(output->standard_output, blank_free_lines(output->standard_error));
  for (const KnownCause& cause : action.causes) {
    if (std::ranges::any_of(lines, [&](std::string_view line) {
          return line.find(cause.words) != std::string_view::npos;
        }))
      return std::unexpected(cause.text);
  }
  if (output->exit_code == 0) return "sent to " + label;
  return std::unexpected(label + ": " + tool_message(*output, action.program));
}

RunReport apollo_deploy_action(const std::string& bytes, const std::string& label,
                               const ApolloDeploy& action) {
  // The session closes when this returns, whatever the outcome.
  auto session = apollo::connect(action.host, apollo::kDeployTimeouts);
  if (!session) return std::unexpected(label + ": " + apollo::fmt_error(session.error()));
  const auto volume = apollo::volume_name(action.executable_destination);
  if (!volume) {
    return std::unexpected(label + ": the deploy path " + action.executable_destination +
                           " names no volume");
  }
  const auto volumes = apollo::list_volumes(*session);
  if (!volumes) return std::unexpected(label + ": " + apollo::fmt_error(volumes.error()));
  if (auto known = apollo_deploy::check_volume(label, *volume, *volumes); !known) {
    return std::unexpected(std::move(known.error()));
  }
  const auto line = deploy::deploy_line(action.command);
  if (!line) return std::unexpected(line.error());
  const auto sent =
      apollo_deploy::send_files(*session, action.executable_destination, as_bytes(bytes),
                                action.deploy_file_destination, *line, label);
  if (!sent) return std::unexpected(sent.error());
  return std::to_string(*sent) + " bytes on " + label + " (" + action.host + ") at " +
         action.executable_destination + " \u2014 varadad notified";
}

std::chrono::milliseconds to_milliseconds(ToolTimeLimit limit) {
  return std::chrono::milliseconds(limit.seconds * 1000 +
                                   (limit.nanoseconds + 999'999) / 1'000'000);
}

}  // namespace

std::vector<std::string_view> blank_free_lines(std::string_view text,
                                               std::vector<std::string_view> lines) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = zqm::unicode::trim(text.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

// The tool's lines as they go into a report: a control character it printed is not shown.
std::string last_two(const std::vector<std::string_view>& lines) {
  if (lines.empty()) return {};
  if (lines.size() == 1) return unicode_text::one_line(lines.back());
  return unicode_text::one_line(std::string(lines[lines.size() - 2]) + " \u00B7 " +
                                std::string(lines.back()));
}

}  // namespace

std::string_view c64_loader() {
  return {reinterpret_cast<const char*>(kLoader), sizeof kLoader};
}

RunReport worker(std::string bytes, const std::string& label, const RemoteAction& action) {
  return std::visit(
      Overloaded{
          [&](const RunPrg& a) -> RunReport {
            return run_ultimate(bytes, label, a, ultimate_api::run_prg,
                                "running on " + label + " (" + a.host + ")");
          },
          [&](const RunCrt& a) -> RunReport {
            return run_ultimate(bytes, label, a, ultimate_api::run_crt,
                                "CRT sent to " + label + " (" + a.host + "); accepted by the API");
          },
          [&](const PlaySid& a) -> RunReport {
            return run_ultimate(bytes, label, a, ultimate_api::sidplay,
                                "SID sent to " + label + " (" + a.host + "); accepted by the API");
          },
          [&](const Mount& a) { return mount(bytes, label, a); },
          [&](const Tool& a) { return tool(label, a); },
          [&](const ApolloDeploy& a) { return apollo_deploy_action(bytes, label, a); },
      },
      action);
}

std::expected<ToolOutput, std::string> run_tool(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                ToolTimeLimit limit, const std::string& label) {
  process::Command command;
  command.program = program;
  command.arguments = arguments;
  command.input = process::Stream::Null;
  command.output = process::Stream::Pipe;
  command.error = process::Stream::Pipe;
  auto child = process::spawn(command);
  if (!child) {
    return std::unexpected(label + ": failed to start " + program + ": " + child.error().message);
  }
  process::RunOptions options;
  options.time_limit = to_milliseconds(limit);
  // Both pipes are drained while the tool runs, so a tool that prints more than a pipe holds
  // is not taken for one that hangs; at the limit, or when waiting fails, the whole group is
  // killed and the tool reaped before the answer.
  auto ran = process::run_started(std::move(*child), program, options);
  if (!ran) {
    const std::string& why = ran.error().message;
    if (why.starts_with("cannot read")) {
      return std::unexpected(label + ": could not read " + program + "'s output: " + why);
    }
    return std::unexpected(label + ": " + program + " could not be waited on: " + why);
  }
  if (ran->end != process::RunEnd::Finished) {
    return std::unexpected(label + ": " + program + " did not finish within " +
                           std::to_string(limit.seconds) +
                           "s \u2014 is the machine on, on the network, and armed?");
  }
  const std::int32_t code =
      ran->status.exit_code ? *ran->status.exit_code : 128 + ran->status.signal.value_or(0);
  return ToolOutput{platform::utf8::lossy(ran->output), platform::utf8::lossy(ran->error), code};
}

std::string tool_message(const ToolOutput& output, std::string_view program) {
  if (std::string message = last_two(blank_free_lines(output.standard_error)); !message.empty()) {
    return message;
  }
  if (std::string message = last_two(blank_free_lines(output.standard_output)); !message.empty()) {
    return message;
  }
  return std::string(program) + " failed (exit " + std::to_string(output.exit_code) +
         "), with no message";
}

// ---- Turns ----

struct DeviceTurn::State {
  std::string key;
  std::uint64_t number = 0;
  std::shared_future<void> before;  // invalid: nobody was before
  std::promise<void> done;
};

namespace {

struct Tail {
  std::uint64_t number = 0;
  std::shared_future<void> ended;
};

std::mutex turns_mutex;
std::map<std::string, Tail> tails;
std::uint64_t turns_made = 0;

std::string device_key(const std::string& label, const RemoteAction& action) {
  return std::visit(Overloaded{
                        [&](const Tool&) { return label; },
                        [&](const auto& a) { return label + '\n' + a.host; },
                    },
                    action);
}

}  // namespace

DeviceTurn::DeviceTurn(std::unique_ptr<State> state) : state_(std::move(state)) {}
DeviceTurn::DeviceTurn(DeviceTurn&&) noexcept = default;
DeviceTurn& DeviceTurn::operator=(DeviceTurn&&) noexcept = default;

DeviceTurn::~DeviceTurn() {
  if (!state_) return;
  state_->done.set_value();
  const std::scoped_lock lock(turns_mutex);
  const auto found = tails.find(state_->key);
  if (found != tails.end() && found->second.number == state_->number) tails.erase(found);
}

void DeviceTurn::wait() const {
  if (state_ && state_->before.valid()) state_->before.wait();
}

DeviceTurn claim_device_turn(const std::string& label, const RemoteAction& action) {
  auto state = std::make_unique<DeviceTurn::State>();
  state->key = device_key(label, action);
  std::shared_future<void> mine = state->done.get_future().share();
  const std::scoped_lock lock(turns_mutex);
  state->number = ++turns_made;
  Tail& tail = tails[state->key];
  state->before = std::exchange(tail.ended, std::move(mine));
  tail.number = state->number;
  return DeviceTurn(std::move(state));
}

}  // namespace run
