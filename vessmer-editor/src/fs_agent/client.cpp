// The foreground half of the read client: admission, dispatch and answers.
#include "vessmer-editor/src/fs_agent/client.hpp"

#include "platform/src/invariant.hpp"

#include <algorithm>

namespace fs_agent {

namespace {

HelperAnswer made_up_failure(std::uint64_t id, const QueuedRead& read, FsErrorKind kind,
                             std::string message) {
  return failure_answer(id, read.generation, read.owner, read.kind, read.subject_path, kind,
                        std::move(message));
}

// Gives back one in-flight slot. An owner's entry is erased when it reaches zero, so an existing
// entry counts at least one read and the decrement cannot wrap. An owner without an entry changes
// nothing.
void release_slot(ReadClient& client, OwnerKey owner) {
  auto found = client.in_flight_by_owner.find(owner);
  if (found == client.in_flight_by_owner.end()) return;
  --client.in_flight_count;
  if (--found->second == 0) client.in_flight_by_owner.erase(found);
}

// The count falls by what was really erased, so an id that is not in the fifo costs nothing. An
// emptied fifo goes together with its owner's place in ready_owners, because admit_reads takes the
// mere presence of the key as waiting work.
void drop_waiting(ReadClient& client, OwnerKey owner, std::uint64_t id) {
  auto fifo = client.waiting_ids.find(owner);
  if (fifo == client.waiting_ids.end()) return;
  const auto before = fifo->second.size();
  std::erase(fifo->second, id);
  client.waiting_count -= before - fifo->second.size();
  if (fifo->second.empty()) {
    client.waiting_ids.erase(fifo);
    std::erase(client.ready_owners, owner);
  }
}

// Undoes a dispatch whose send was refused: the body returns to the record, the slot is freed and
// the id goes to the front, so the owner's reads keep their order.
void requeue_read(ReadClient& client, HelperRequest request) {
  auto read = client.queued.find(request.id);
  if (read == client.queued.end()) return;
  read->second.request = std::move(request.body);
  release_slot(client, request.owner);
  auto& fifo = client.waiting_ids[request.owner];
  const bool was_empty = fifo.empty();
  fifo.push_front(request.id);
  ++client.waiting_count;
  // An owner whose fifo was not empty is still in ready_owners; pushing it again would list it
  // twice.
  if (was_empty) client.ready_owners.push_front(request.owner);
}

// A body still in the record means the read waits in a fifo, none means it holds a slot. An
// abandoned read yields no answer, since abandon_reads already returned one.
std::optional<HelperAnswer> fail_read(ReadClient& client, std::uint64_t id, FsErrorKind kind,
                                      std::string message) {
  auto found = client.queued.find(id);
  if (found == client.queued.end()) return std::nullopt;
  QueuedRead read = std::move(found->second);
  client.queued.erase(found);
  if (read.request) {
    drop_waiting(client, read.owner, id);
  } else {
    release_slot(client, read.owner);
  }
  if (read.abandoned) return std::nullopt;
  return made_up_failure(id, read, kind, std::move(message));
}

// Ends the waiting reads and leaves those in flight alone. The hash map has no useful order, so
// the ids are sorted; they are handed out rising, which puts the answers in order of admission.
std::vector<HelperAnswer> fail_waiting(ReadClient& client, FsErrorKind kind,
                                       const std::string& message) {
  std::vector<HelperAnswer> answers;
  if (client.waiting_count == 0) return answers;
  std::vector<std::uint64_t> ids;
  for (const auto& [owner, fifo] : client.waiting_ids)
    ids.insert(ids.end(), fifo.begin(), fifo.end());
  client.waiting_ids.clear();
  client.ready_owners.clear();
  client.waiting_count = 0;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (std::uint64_t id : ids) {
    auto found = client.queued.find(id);
    if (found == client.queued.end()) continue;
    QueuedRead read = std::move(found->second);
    client.queued.erase(found);
    if (!read.abandoned) answers.push_back(made_up_failure(id, read, kind, message));
  }
  return answers;
}

void append(std::vector<HelperAnswer>& to, std::vector<HelperAnswer>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Sends one read per owner, then moves that owner to the back. With A holding three reads and B
// one, ready as A, B, the order is A1, B1, A2, A3.
void dispatch_waiting(ReadClient& client) {
  if (client.failure) {
    append(client.outbox, fail_waiting(client, FsErrorKind::HelperUnavailable, *client.failure));
    return;
  }
  while (client.in_flight_count < kMaxInFlight) {
    const std::size_t n = client.ready_owners.size();
    if (n == 0) return;
    bool accepted = false;
    // One pass looks at each ready owner at most once. A pass that sends nothing ends the
    // dispatch, which would otherwise circle without end among owners at their limit.
    for (std::size_t i = 0; i < n && !accepted; ++i) {
      const OwnerKey owner = client.ready_owners.front();
      client.ready_owners.pop_front();
      if (auto busy = client.in_flight_by_owner.find(owner);
          busy != client.in_flight_by_owner.end() && busy->second >= kMaxInFlightPerOwner) {
        client.ready_owners.push_back(owner);
        continue;
      }
      auto fifo = client.waiting_ids.find(owner);
      if (fifo == client.waiting_ids.end() || fifo->second.empty()) {
        if (fifo != client.waiting_ids.end()) client.waiting_ids.erase(fifo);
        continue;
      }
      const std::uint64_t id = fifo->second.front();
      fifo->second.pop_front();
      --client.waiting_count;
      if (fifo->second.empty()) {
        client.waiting_ids.erase(fifo);
      } else {
        client.ready_owners.push_back(owner);
      }
      auto read = client.queued.find(id);
      if (read == client.queued.end() || !read->second.request) continue;
      RequestBody body = std::move(*read->second.request);
      // Moving the body out leaves the optional engaged, so it must be reset: an absent body is
      // what marks the read as in flight.
      read->second.request.reset();
      // The helper stays unknown until a Written event names it.
      read->second.sent_to.reset();
      // Counted before the send, so that requeue_read has this slot to release when the channel
      // refuses.
      ++client.in_flight_by_owner[owner];
      ++client.in_flight_count;
      ClientCommand command{ClientCommand::Submit{HelperRequest{id, 0, owner, std::move(body)}}};
      switch (client.commands.try_send(command)) {
        case platform::SendResult::Sent:
          accepted = true;
          break;
        case platform::SendResult::Full:
          // The read waits on; the next admit_reads or take_answers tries again.
          requeue_read(client, std::move(std::get<ClientCommand::Submit>(command.value).request));
          return;
        case platform::SendResult::Disconnected:
          // Put back first, so that fail_waiting answers this read along with the others.
          requeue_read(client, std::move(std::get<ClientCommand::Submit>(command.value).request));
          client.failure = kSupervisorGoneText;
          append(client.outbox,
                 fail_waiting(client, FsErrorKind::HelperUnavailable, kSupervisorGoneText));
          return;
      }
    }
    if (!accepted) return;
  }
}

void handle_event(ReadClient& client, ClientEvent event, std::vector<HelperAnswer>& result) {
  auto push = [&](std::optional<HelperAnswer> answer) {
    if (answer) result.push_back(std::move(*answer));
  };
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ClientEvent::Answer>) {
          auto found = client.queued.find(e.answer.id);
          if (found == client.queued.end()) return;
          QueuedRead read = std::move(found->second);
          client.queued.erase(found);
          if (read.request) {
            drop_waiting(client, read.owner, e.answer.id);
          } else {
            release_slot(client, read.owner);
          }
          if (!read.abandoned) result.push_back(std::move(e.answer));
        } else if constexpr (std::is_same_v<E, ClientEvent::ReadFailed>) {
          push(fail_read(client, e.id, e.kind, std::move(e.message)));
        } else if constexpr (std::is_same_v<E, ClientEvent::Written>) {
          // A helper's loss can be handled before the event for a write to it. If helper 3 is lost
          // first, lost_through is 3, and a later Written for read 7 and helper 3 fails read 7
          // here; the pass over lost reads skipped it, as its sent_to was still empty.
          if (e.helper <= client.lost_through) {
            push(fail_read(client, e.id, FsErrorKind::HelperStopped, kStoppedBeforeAnswerText));
          } else if (auto found = client.queued.find(e.id);
                     found != client.queued.end() && !found->second.request) {
            found->second.sent_to = e.helper;
          }
        } else if constexpr (std::is_same_v<E, ClientEvent::HelperStarted>) {
          client.start_failures = 0;
          client.failure.reset();
        } else if constexpr (std::is_same_v<E, ClientEvent::HelperStartFailed>) {
          // HelperStarted sets the count back to 0, so these are failures in a row: two leave the
          // client usable, the third sets failure, and the next dispatch fails whatever waits.
          if (++client.start_failures >= kStartFailuresBeforeFailed) {
            client.failure = std::move(e.message);
          }
        } else {
          client.lost_through = std::max(client.lost_through, e.helper);
          // Ids are gathered first because fail_read erases from the map this loop walks.
          std::vector<std::uint64_t> lost;
          for (const auto& [id, read] : client.queued) {
            if (!read.request && read.sent_to && *read.sent_to <= e.helper) lost.push_back(id);
          }
          for (std::uint64_t id : lost) {
            push(fail_read(client, id, FsErrorKind::HelperStopped, e.message));
          }
        }
      },
      event.value);
}

}  // namespace

ReadClient::ReadClient(ClientLinks links)
    : commands(std::move(links.commands)),
      events(std::move(links.events)),
      retirement(std::move(links.retirement)),
      cells(std::move(links.cells)),
      failure(std::move(links.failure)) {}

ReadClient::~ReadClient() {
  shut_down(*this);
}

std::expected<std::uint64_t, ReadRefusal> admit_reads(ReadClient& client, OwnerKey owner,
                                                      RequestBody body) {
  if (client.failure) {
    return std::unexpected(ReadRefusal{ReadRefusal::BrowsingUnavailable{*client.failure}});
  }
  const bool has_waiting = client.waiting_ids.contains(owner);
  const auto busy = client.in_flight_by_owner.find(owner);
  const std::uint64_t owner_in_flight = busy == client.in_flight_by_owner.end() ? 0 : busy->second;
  // With 64 reads waiting, an owner with none waiting and 3 in flight is still taken while fewer
  // than 128 are in flight in total.
  const bool full = client.waiting_count >= kMaxWaitingReads;
  // A read that could be sent at once is taken even when the waiting queue is full.
  const bool refuse = (has_waiting || owner_in_flight >= kMaxInFlightPerOwner)
                          ? full
                          : full && client.in_flight_count >= kMaxInFlight;
  if (refuse) return std::unexpected(ReadRefusal{ReadRefusal::QueueFull{client.waiting_count}});

  const std::uint64_t id = client.next_id++;
  QueuedRead read;
  // Path and kind are copied before the body is moved into the record; failure answers need them
  // after the body has been sent.
  if (const WirePath* path = body.path()) read.subject_path = *path;
  read.kind = body.kind;
  read.owner = owner;
  read.request = std::move(body);
  client.queued.emplace(id, std::move(read));
  auto& fifo = client.waiting_ids[owner];
  const bool was_empty = fifo.empty();
  fifo.push_back(id);
  ++client.waiting_count;
  if (was_empty) client.ready_owners.push_back(owner);

  dispatch_waiting(client);

  // An admission to a full queue makes 65 waiting, and one send brings it back to 64. If the count
  // is still over, nothing was sent, so the new read is still waiting and can be withdrawn.
  if (client.waiting_count <= kMaxWaitingReads) return id;
  ZQM_INVARIANT(client.queued.contains(id), "just admitted");
  client.queued.erase(id);
  drop_waiting(client, owner, id);
  return std::unexpected(ReadRefusal{ReadRefusal::QueueFull{client.waiting_count}});
}

// Older outbox answers come first, then those from events. Dispatch runs after the events so that
// it can use the slots they freed, and failures it makes are returned in the same call.
std::vector<HelperAnswer> take_answers(ReadClient& client) {
  std::vector<HelperAnswer> result = std::move(client.outbox);
  client.outbox.clear();
  while (auto event = client.events.try_recv()) handle_event(client, std::move(*event), result);
  dispatch_waiting(client);
  append(result, std::move(client.outbox));
  // append moves the elements but leaves the vector its size; without the clear, hollow answers
  // would be returned next time.
  client.outbox.clear();
  return result;
}

// Answers at once in the helper's place. An unknown or already abandoned id gives nothing, so a
// read is not answered twice.
std::optional<HelperAnswer> abandon_reads(ReadClient& client, std::uint64_t id) {
  auto found = client.queued.find(id);
  if (found == client.queued.end() || found->second.abandoned) return std::nullopt;
  HelperAnswer answer =
      made_up_failure(id, found->second, FsErrorKind::NoLongerWanted, kNoLongerWantedText);
  if (!found->second.request) {
    // The helper may still be working on it, so record and slot stay until an event settles the
    // read.
    found->second.abandoned = true;
  } else {
    // Copied out because the erase destroys the record.
    const OwnerKey owner = found->second.owner;
    client.queued.erase(found);
    drop_waiting(client, owner, id);
  }
  return answer;
}

// Lets reads be admitted again. If the supervisor's channel is still disconnected, the next send
// sets failure anew.
void clear_failure(ReadClient& client) {
  client.failure.reset();
  client.start_failures = 0;
}

std::string fmt_admission_refusal(const ReadRefusal& refusal) {
  if (const auto* full = std::get_if<ReadRefusal::QueueFull>(&refusal.value)) {
    return std::to_string(full->waiting) +
           " reads are already waiting to be sent, which is as many as this editor holds";
  }
  return "file browsing is unavailable: " +
         std::get<ReadRefusal::BrowsingUnavailable>(refusal.value).reason;
}

}  // namespace fs_agent
