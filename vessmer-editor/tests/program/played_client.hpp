// A read client whose background half (the supervisor and reader threads) the test plays: it
// takes the requests the client submits and answers them when the test says.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-editor/src/fs_agent/client.hpp"

namespace program_test {

// Holds the far ends of the client's links: requests come out of commands, answers go in through
// events. Nothing is answered until the test does it, so a read can be kept waiting or answered
// out of turn.
struct Background {
  platform::Receiver<fs_agent::ClientCommand> commands;
  platform::Sender<fs_agent::ClientEvent> events;
  platform::Receiver<fs_agent::HelperProcess> retired;

  // The next read the client handed to its supervisor.
  fs_agent::HelperRequest submitted() {
    // try_recv does not wait, so the client must have submitted before this call. An empty queue
    // or another kind of command fails the test but lets it run on with a default request.
    auto command = commands.try_recv();
    EXPECT_TRUE(command.has_value());
    if (!command) return {};
    const auto* submit = std::get_if<fs_agent::ClientCommand::Submit>(&command->value);
    EXPECT_NE(submit, nullptr);
    return submit ? submit->request : fs_agent::HelperRequest{};
  }
  // The request must carry a path, since it is dereferenced here. Its id, generation and owner go
  // back unchanged, which ties the answer to that read.
  void answer_not_found(const fs_agent::HelperRequest& request) {
    events.send(fs_agent::ClientEvent{fs_agent::ClientEvent::Answer{fs_agent::failure_answer(
        request.id, request.generation, request.owner, request.body.kind, *request.body.path(),
        fs_agent::FsErrorKind::NotFound, "No such file or directory (os error 2)")}});
  }
  // The file's bytes, as the helper reads a file of that size.
  void answer_content(const fs_agent::HelperRequest& request, std::string content) {
    // The size has to be taken here, before content is moved into the payload below: for "rts\n"
    // it is 4.
    const fs_agent::FileMetadata metadata{{fs_agent::FsEntryKind::File{}},
                                          content.size(),
                                          fs_agent::Timestamp{1'700'000'000, 5},
                                          false};
    fs_agent::HelperAnswer answer{request.id,           request.generation,
                                  request.owner,        request.body.kind,
                                  *request.body.path(), fs_agent::HelperPayload{}};
    answer.outcome = fs_agent::HelperPayload{
        fs_agent::HelperPayload::Read{*request.body.path(), metadata, std::move(content)}};
    events.send(fs_agent::ClientEvent{fs_agent::ClientEvent::Answer{std::move(answer)}});
  }
};

// The two halves are separate so that a test can move the client into an application and still
// hold the background that answers it.
struct Played {
  std::unique_ptr<fs_agent::ReadClient> client;
  Background background;
};

inline Played played_client(std::optional<std::string> failure = std::nullopt) {
  auto [command_sender, command_receiver] =
      platform::Channel<fs_agent::ClientCommand>::make(fs_agent::kCommandQueue);
  auto [event_sender, event_receiver] = platform::Channel<fs_agent::ClientEvent>::make();
  auto [retire_sender, retire_receiver] = platform::Channel<fs_agent::HelperProcess>::make();
  // The client gets the sending end of commands and retirement and the receiving end of events;
  // Background gets the opposite ends.
  fs_agent::ClientLinks links;
  links.commands = command_sender;
  links.events = std::move(event_receiver);
  links.retirement = retire_sender;
  links.failure = std::move(failure);
  return {std::make_unique<fs_agent::ReadClient>(std::move(links)),
          {std::move(command_receiver), event_sender, std::move(retire_receiver)}};
}

}  // namespace program_test
