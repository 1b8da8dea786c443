#include "vessmer-text/src/context/service.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "vessmer-text/src/context/syntax_result.hpp"
#include "vessmer-text/tests/span_notation.hpp"

namespace vessmer_text {
namespace service_test {

using namespace std::chrono_literals;
using Kind = SyntaxStatus::Kind;

CharRange range(std::size_t a, std::size_t b) {
  return {CharOffset{a}, CharOffset{b}};
}

TextDocument make(std::string_view text, std::string_view language) {
  auto doc = TextDocument::create(text);
  EXPECT_TRUE(doc.has_value());
  doc->set_language(lang::by_id(language));
  return std::move(*doc);
}

std::string lines_text(std::size_t count, std::string_view line) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) (s += line) += '\n';
  return s;
}

// Collects until an outcome is installed, or gives up after a few seconds.
bool wait_collect(SyntaxService& service, TextDocument& doc) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    if (service.collect(doc)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Holds every job until opened, and counts what it ran; then runs the real engines.
class GateEngines final : public SyntaxEngines {
 public:
  std::expected<SyntaxResult, std::string> run(
      const SyntaxJob& job, std::chrono::steady_clock::time_point deadline) override {
    {
      std::unique_lock lock(mutex_);
      ++runs_;
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      --waiting_;
    }
    retro::PassReport report;
    if (const auto* r = std::get_if<SyntaxEngine::Retro>(&job.engine.value)) {
      const RetroState* before =
          job.previous ? std::get_if<RetroState>(&job.previous->value) : nullptr;
      auto state = retro::prepare(r->kind, job.text, before, job.ranges, deadline, &report);
      std::lock_guard lock(mutex_);
      last_report_ = report;
      if (!state) return std::unexpected(state.error());
      return SyntaxResult{std::move(*state)};
    }
    return default_syntax_engines()->run(job, deadline);
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  bool wait_waiting(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= n; });
  }
  int runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  retro::PassReport last_report() {
    std::lock_guard lock(mutex_);
    return last_report_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int runs_ = 0;
  int waiting_ = 0;
  retro::PassReport last_report_;
};

struct Fixture {
  std::shared_ptr<GateEngines> gate = std::make_shared<GateEngines>();
  SyntaxService service{SyntaxService::Options{gate, kSyntaxDeadline}};
};

TEST(SyntaxService, NoLanguage) {
  SyntaxService service;
  TextDocument doc = make("lda", "");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 3)}).kind(), Kind::NoSyntax);
  EXPECT_EQ(doc.syntax_status().kind(), Kind::NoSyntax);
  EXPECT_EQ(doc.syntax_at(CharOffset{0}),
            (SyntaxAt{true, 0, std::nullopt, 0, SyntaxContext::Markup}));
  EXPECT_EQ(doc.spans_in(CharOffset{0}, CharOffset{3}), std::vector<HighlightSpan>{});
  EXPECT_FALSE(service.collect(doc));
}

TEST(SyntaxService, ColoursARetroDocument) {
  SyntaxService service;
  TextDocument doc = make("start lda #$01 ; go\n\"s\"\n", "6502-acme-assembly");
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Idle);
  EXPECT_EQ(doc.syntax_at(CharOffset{0}).context, SyntaxContext::Unknown);
  EXPECT_EQ(service.request(doc, std::vector{range(0, 24)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Ready);
  const auto spans = doc.spans_in(CharOffset{0}, CharOffset{24});
  ASSERT_TRUE(spans.has_value());
  EXPECT_EQ(testing::show(doc.text().to_string(), *spans),
            (std::vector<std::string>{"Label\"start\"", "Mnemonic\"lda\"", "Number\"$01\"",
                                      "Comment\"; go\n\"", "String\"\"s\"\""}));
  EXPECT_EQ(doc.span_at(CharOffset{7}), (HighlightSpan{6, 9, HighlightKind::Mnemonic}));
  EXPECT_EQ(doc.span_at(CharOffset{5}), std::nullopt);
  EXPECT_EQ(doc.spans_in(CharOffset{7}, CharOffset{12}),
            (std::vector<HighlightSpan>{{7, 9, HighlightKind::Mnemonic},
                                        {11, 12, HighlightKind::Number}}));
  EXPECT_EQ(doc.syntax_at(CharOffset{16}),
            (SyntaxAt{true, 0, "6502-acme-assembly", 0, SyntaxContext::Comment}));
  EXPECT_EQ(doc.syntax_at(CharOffset{21}).context, SyntaxContext::String);
  EXPECT_EQ(doc.syntax_at(CharOffset{7}).context, SyntaxContext::Code);
  // Covered: answered from the kept result without a job.
  EXPECT_EQ(service.request(doc, std::vector{range(2, 10)}).kind(), Kind::Ready);
  EXPECT_FALSE(service.collect(doc));
}

// With deferred wakes a request's job waits for `wake` once its document has colours to paint
// with; a later request, even one asking for nothing new, wakes what an earlier one left unwoken
// before it queues its own. A document's first colours are worked out without a wake.
TEST(SyntaxService, DeferredWakesHoldTheJobUntilWoken) {
  auto gate = std::make_shared<GateEngines>();
  gate->open();
  SyntaxService::Options options{gate, kSyntaxDeadline};
  options.defer_wakes = true;
  SyntaxService service(options);
  TextDocument doc = make("start lda #$01\n", "6502-acme-assembly");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 5)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));  // nothing to paint with yet: no wake needed
  EXPECT_EQ(gate->runs(), 1);

  ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "x").has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 6)}).kind(), Kind::Pending);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate->runs(), 1);
  EXPECT_FALSE(service.collect(doc));
  EXPECT_EQ(service.request(doc, std::vector{range(0, 6)}).kind(), Kind::Pending);  // the same
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_EQ(gate->runs(), 2);
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Ready);

  TextDocument other = make("lda #1\n", "6502-acme-assembly");
  EXPECT_EQ(service.request(other, std::vector{range(0, 6)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, other));
  EXPECT_EQ(gate->runs(), 3);
  ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "y").has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 7)}).kind(), Kind::Pending);
  ASSERT_TRUE(other.replace(CharOffset{0}, CharOffset{0}, "z").has_value());
  EXPECT_EQ(service.request(other, std::vector{range(0, 7)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));  // woken by the second request
  EXPECT_EQ(gate->runs(), 4);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate->runs(), 4);  // the second still waits for its wake
  service.wake();
  ASSERT_TRUE(wait_collect(service, other));
  EXPECT_EQ(gate->runs(), 5);
}

// A document's first colours queued on a busy worker are not held back by an edit's job
// queued behind them to wait for a wake: they run as soon as the worker is free.
TEST(SyntaxService, FirstColoursRunAheadOfUnwokenWorkQueuedBehindThem) {
  auto gate = std::make_shared<GateEngines>();
  gate->open();
  SyntaxService::Options options{gate, kSyntaxDeadline};
  options.defer_wakes = true;
  SyntaxService service(options);
  std::vector<TextDocument> edited;
  for (int i = 0; i < 2; ++i) {
    edited.push_back(make("lda #1\n", "6502-acme-assembly"));
    EXPECT_EQ(service.request(edited.back(), std::vector{range(0, 6)}).kind(), Kind::Pending);
    ASSERT_TRUE(wait_collect(service, edited.back()));
  }

  gate->close();
  std::vector<TextDocument> busy, first;
  for (int i = 0; i < 2; ++i) {
    busy.push_back(make("rts\n", "6502-acme-assembly"));
    service.request(busy.back(), std::vector{range(0, 3)});
  }
  ASSERT_TRUE(gate->wait_waiting(2));  // both workers busy
  for (int i = 0; i < 2; ++i) {
    first.push_back(make("start lda #$01\n", "6502-acme-assembly"));
    EXPECT_EQ(service.request(first.back(), std::vector{range(0, 14)}).kind(), Kind::Pending);
  }
  // Colours to keep painting with: these wait for a wake, the first behind the first colours
  // of one queue, the second (waking the first) behind those of the other.
  for (TextDocument& doc : edited) {
    ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "x\n").has_value());
    EXPECT_EQ(service.request(doc, std::vector{range(0, 8)}).kind(), Kind::Pending);
  }
  gate->open();
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_TRUE(wait_collect(service, first[i])) << "first colours " << i << " waited for a wake";
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(service.collect(edited[1])) << "the last edit's job still waits for its wake";
  service.wake();
  for (TextDocument& doc : edited) EXPECT_TRUE(wait_collect(service, doc));
}

// The ready call comes once an outcome can be collected, for every job, and stops when taken
// away.
TEST(SyntaxService, ReadyCallComesOnceTheOutcomeCanBeCollected) {
  SyntaxService service;
  std::mutex mutex;
  std::condition_variable called;
  int calls = 0;
  service.on_ready([&] {
    std::lock_guard lock(mutex);
    ++calls;
    called.notify_all();
  });
  const auto wait_calls = [&](int n) {
    std::unique_lock lock(mutex);
    return called.wait_for(lock, 10s, [&] { return calls >= n; });
  };
  TextDocument doc = make("start lda #$01\n", "6502-acme-assembly");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 14)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_TRUE(service.collect(doc));  // no wait: it was there when the call came
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Ready);

  ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "x").has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 15)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_calls(2));
  EXPECT_TRUE(service.collect(doc));

  service.on_ready({});
  ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "y").has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 16)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  std::lock_guard lock(mutex);
  EXPECT_EQ(calls, 2);
}

// The worker says when an outcome is there to collect, and only then: an outcome dropped for
// an edit made while its job ran says nothing.
TEST(SyntaxService, AStoredOutcomeIsAnnouncedAndADroppedOneIsNot) {
  auto gate = std::make_shared<GateEngines>();
  std::mutex mutex;
  std::condition_variable told;
  int stored = 0;
  SyntaxService service(SyntaxService::Options{gate, kSyntaxDeadline});
  service.on_ready([&] {
    std::lock_guard lock(mutex);
    ++stored;
    told.notify_all();
  });
  const auto announced = [&](int n) {
    std::unique_lock lock(mutex);
    return told.wait_for(lock, 10s, [&] { return stored >= n; });
  };

  TextDocument doc = make("lda\nrts\n", "6502-acme-assembly");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 8)}).kind(), Kind::Pending);
  ASSERT_TRUE(gate->wait_waiting(1));
  // the running job's outcome is dropped
  ASSERT_TRUE(doc.replace(CharOffset{0}, CharOffset{0}, "x").has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 9)}).kind(), Kind::Pending);
  gate->open();
  ASSERT_TRUE(announced(1));
  EXPECT_TRUE(service.collect(doc));  // there as soon as it is announced
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(gate->runs(), 2);
  std::lock_guard lock(mutex);
  EXPECT_EQ(stored, 1);
}

TEST(SyntaxService, RefusedRequestsKeepTheColours) {
  SyntaxService service;
  TextDocument doc = make("lda #1\n", "6502-acme-assembly");
  service.request(doc, std::vector{range(0, 6)});
  ASSERT_TRUE(wait_collect(service, doc));
  struct Case {
    std::vector<CharRange> ranges;
    std::string_view message;
  };
  const std::vector<Case> cases{
      {std::vector<CharRange>(17, range(0, 1)),
       "syntax request exceeds the bounded range count/viewport size"},
      {{range(0, 1048577), range(0, 1048577)},
       "syntax request exceeds the bounded range count/viewport size"},
      {{range(0, 8)}, "syntax request range is outside the document"},
      {{range(3, 2)}, "syntax request range is outside the document"},
  };
  for (const Case& c : cases) {
    const SyntaxStatus status = service.request(doc, c.ranges);
    EXPECT_EQ(status.kind(), Kind::Failed);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_TRUE(doc.spans_in(CharOffset{0}, CharOffset{3}).has_value());  // still painted
    EXPECT_FALSE(doc.syntax().pending().has_value());
  }
  // Sixteen ranges summing to exactly the bound are admitted.
  TextDocument big = make(lines_text(0x200000 / 8, "1234567"), "basic");
  std::vector<CharRange> sixteen;
  for (std::size_t i = 0; i < 16; ++i) sixteen.push_back(range(i * 0x20000, (i + 1) * 0x20000));
  EXPECT_EQ(service.request(big, sixteen).kind(), Kind::Pending);
}

TEST(SyntaxService, RepeatedAndScrolledRequests) {
  Fixture f;
  TextDocument doc = make(lines_text(10, "lda"), "6502-acme-assembly");
  EXPECT_EQ(f.service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Pending);
  ASSERT_TRUE(f.gate->wait_waiting(1));
  EXPECT_EQ(f.service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Pending);
  const auto first_cell = doc.syntax().pending()->cell();
  // Scrolled: the first job is cancelled and a new one queued.
  EXPECT_EQ(f.service.request(doc, std::vector{range(8, 12)}).kind(), Kind::Pending);
  EXPECT_NE(doc.syntax().pending()->cell(), first_cell);
  f.gate->open();
  ASSERT_TRUE(wait_collect(f.service, doc));
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Ready);
  // The cancelled job ran (it had started) but published nothing; the second ran too.
  EXPECT_EQ(f.gate->runs(), 2);
  EXPECT_TRUE(doc.spans_in(CharOffset{8}, CharOffset{12}).has_value());
  EXPECT_FALSE(doc.spans_in(CharOffset{0}, CharOffset{4}).has_value());
}

TEST(SyntaxService, EditWhileAJobRuns) {
  Fixture f;
  TextDocument doc = make("lda\nrts\n", "6502-acme-assembly");
  f.gate->open();
  f.service.request(doc, std::vector{range(0, 8)});
  ASSERT_TRUE(wait_collect(f.service, doc));
  const auto first = doc.syntax().result();

  auto gate2 = std::make_shared<GateEngines>();
  SyntaxService held{SyntaxService::Options{gate2, kSyntaxDeadline}};
  TextDocument doc2 = make("lda\nrts\n", "6502-acme-assembly");
  f.service.request(doc2, std::vector{range(0, 8)});
  ASSERT_TRUE(wait_collect(f.service, doc2));
  held.request(doc2, std::vector{range(4, 8)});       // covered: no job
  doc2.replace(CharOffset{0}, CharOffset{0}, "x\n");  // a new line: a job colours what follows
  EXPECT_EQ(held.request(doc2, std::vector{range(0, 10)}).kind(), Kind::Pending);
  ASSERT_TRUE(gate2->wait_waiting(1));
  doc2.replace(CharOffset{0}, CharOffset{0}, "  ");  // edit while the job runs
  EXPECT_FALSE(doc2.syntax().pending().has_value());
  gate2->open();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(held.collect(doc2));  // the outcome is never installed
  // The kept result was shifted (lda moved by four) and its key cleared.
  EXPECT_EQ(doc2.span_at(CharOffset{4}), (HighlightSpan{4, 7, HighlightKind::Mnemonic}));
  EXPECT_FALSE(doc2.syntax().result_key().has_value());
  EXPECT_EQ(held.request(doc2, std::vector{range(0, 12)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(held, doc2));
  EXPECT_EQ(testing::show(doc2.text().to_string(), *doc2.spans_in(CharOffset{0}, CharOffset{12})),
            (std::vector<std::string>{"Mnemonic\"lda\"", "Mnemonic\"rts\""}));
  EXPECT_EQ(doc.syntax().result(), first);  // another document is untouched
}

TEST(SyntaxService, DeadlineFailureIsNotRetried) {
  auto gate = std::make_shared<GateEngines>();
  gate->open();
  SyntaxService service{SyntaxService::Options{gate, 0ms}};
  TextDocument doc = make("lda\n", "6502-acme-assembly");
  SyntaxService normal;
  normal.request(doc, std::vector{range(0, 2)});
  ASSERT_TRUE(wait_collect(normal, doc));
  ASSERT_TRUE(doc.spans_in(CharOffset{0}, CharOffset{2}).has_value());

  EXPECT_EQ(service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_EQ(doc.syntax_status().message(), "retro syntax preparation exceeded the 500 ms deadline");
  EXPECT_EQ(doc.spans_in(CharOffset{0}, CharOffset{2}), std::nullopt);  // colours gone
  EXPECT_EQ(service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Failed);
  EXPECT_EQ(gate->runs(), 1);
  // A change of text makes a new key: the request is submitted again.
  doc.replace(CharOffset{0}, CharOffset{0}, " ");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Pending);
}

TEST(SyntaxService, BothQueuesFull) {
  Fixture f;
  std::vector<TextDocument> docs;
  for (int i = 0; i < 11; ++i) docs.push_back(make("lda\n", "6502-acme-assembly"));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(f.service.request(docs[i], std::vector{range(0, 1)}).kind(), Kind::Pending);
  ASSERT_TRUE(f.gate->wait_waiting(2));  // one running job on each worker
  for (int i = 2; i < 10; ++i)
    EXPECT_EQ(f.service.request(docs[i], std::vector{range(0, 1)}).kind(), Kind::Pending) << i;
  const SyntaxStatus full = f.service.request(docs[10], std::vector{range(0, 1)});
  EXPECT_EQ(full.kind(), Kind::Failed);
  EXPECT_EQ(full.message(), "bounded syntax worker queue is full");
  f.gate->open();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(wait_collect(f.service, docs[i])) << i;
  // Not a failure of the text: the next request is submitted.
  EXPECT_EQ(f.service.request(docs[10], std::vector{range(0, 1)}).kind(), Kind::Pending);
  EXPECT_TRUE(wait_collect(f.service, docs[10]));
}

// Each edit cancels the job before it; a burst of edits faster than the workers (both busy)
// leaves only the last job wanted, and the jobs it cancelled give their room back: the burst's
// last request is queued and coloured, never refused as if the queues held live work.
TEST(SyntaxService, EditsFasterThanTheWorkersNeverFillTheQueues) {
  for (const bool deferred : {false, true}) {
    auto gate = std::make_shared<GateEngines>();
    SyntaxService::Options options{gate, kSyntaxDeadline};
    options.defer_wakes = deferred;
    SyntaxService service{options};
    std::vector<TextDocument> busy;
    for (int i = 0; i < 2; ++i) busy.push_back(make("lda\n", "6502-acme-assembly"));
    for (TextDocument& doc : busy) service.request(doc, std::vector{range(0, 1)});
    service.wake();
    ASSERT_TRUE(gate->wait_waiting(2)) << deferred;  // one running job on each worker
    TextDocument typed = make("lda\n", "6502-acme-assembly");
    for (int key = 0; key < 3 * static_cast<int>(2 * kSyntaxQueueCapacity); ++key) {
      typed.replace(CharOffset{0}, CharOffset{0}, " ");
      const std::size_t length = typed.len_chars();
      EXPECT_EQ(service.request(typed, std::vector{range(0, length)}).kind(), Kind::Pending)
          << "key " << key << (deferred ? ", wakes deferred" : "");
    }
    service.wake();
    gate->open();
    ASSERT_TRUE(wait_collect(service, typed)) << deferred;
    EXPECT_EQ(typed.syntax_status().kind(), Kind::Ready);
    const auto spans = typed.spans_in(CharOffset{0}, CharOffset{typed.len_chars()});
    ASSERT_TRUE(spans.has_value());
    EXPECT_EQ(testing::show(typed.text().to_string(), *spans),
              (std::vector<std::string>{"Mnemonic\"lda\""}));
    EXPECT_EQ(gate->runs(), 3) << "the cancelled jobs were run";
  }
}

TEST(SyntaxService, UndoBringsBackTheKeptResult) {
  Fixture f;
  f.gate->open();
  TextDocument doc = make("lda\n", "6502-acme-assembly");
  f.service.request(doc, std::vector{range(0, 4)});
  ASSERT_TRUE(wait_collect(f.service, doc));
  doc.replace(CharOffset{0}, CharOffset{0}, "x\n");  // a new line: a job colours what follows
  f.service.request(doc, std::vector{range(0, 6)});
  ASSERT_TRUE(wait_collect(f.service, doc));
  EXPECT_EQ(f.gate->runs(), 2);
  doc.undo();
  EXPECT_EQ(f.service.request(doc, std::vector{range(0, 4)}).kind(), Kind::Ready);
  EXPECT_EQ(doc.span_at(CharOffset{0}), (HighlightSpan{0, 3, HighlightKind::Mnemonic}));
  EXPECT_EQ(f.gate->runs(), 2);
}

TEST(SyntaxService, LanguageChangeClearsTheColours) {
  SyntaxService service;
  TextDocument doc = make("10 PRINT\n", "basic");
  service.request(doc, std::vector{range(0, 8)});
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_FALSE(doc.set_language(lang::by_id("basic")));
  EXPECT_TRUE(doc.set_language(lang::by_id("6502-acme-assembly")));
  EXPECT_EQ(doc.syntax_status().kind(), Kind::Idle);
  EXPECT_EQ(doc.spans_in(CharOffset{0}, CharOffset{8}), std::nullopt);
}

TEST(SyntaxService, MiddleEditOfALongFileRecoloursOnlyWhatChanged) {
  auto gate = std::make_shared<GateEngines>();
  gate->open();
  // The first pass runs 35,000 lines; sanitizer builds need longer than the real deadline.
  SyntaxService service{SyntaxService::Options{gate, std::chrono::seconds(30)}};
  std::string text;
  for (int i = 0; i < 70000; ++i)
    text += "l" + std::to_string(i) + " lda #$" + std::to_string(i % 100) + " ; c\n";
  TextDocument doc = make(text, "6502-acme-assembly");
  const Rope& rope = doc.rope();
  auto lines = [&](std::size_t a, std::size_t b) {
    return range(rope.line_to_char(a).value, rope.line_to_char(b).value);
  };
  // The view sits on lines 35000 to 35040; the first pass stops after 50000 lines.
  service.request(doc, std::vector{lines(35000, 35040)});
  ASSERT_TRUE(wait_collect(service, doc));
  ASSERT_TRUE(doc.spans_in(lines(35000, 35040).start, lines(35000, 35040).end).has_value());
  const auto before = *doc.spans_in(lines(35000, 35040).start, lines(35000, 35040).end);

  const int runs = gate->runs();
  const CharOffset at = rope.line_to_char(35010) + 1;
  doc.replace(at, at, "x:");  // "l35010" becomes "lx:35010"
  const CharRange view = {doc.rope().line_to_char(35000), doc.rope().line_to_char(35040)};
  // The edited line is scanned again at once and ends as it did: the result is current.
  EXPECT_EQ(service.request(doc, std::vector{view}).kind(), Kind::Ready);
  EXPECT_EQ(gate->runs(), runs);
  const auto after = *doc.spans_in(view.start, view.end);
  // Every span outside the edited line is the old one, moved by two characters after it.
  const std::uint64_t edit_line_start = doc.rope().line_to_char(35010).value;
  const std::uint64_t edit_line_end = doc.rope().line_to_char(35011).value;
  std::vector<HighlightSpan> outside_before, outside_after;
  for (HighlightSpan s : before)
    if (s.start < edit_line_start)
      outside_before.push_back(s);
    else if (s.start >= edit_line_end - 2)
      outside_before.push_back({s.start + 2, s.end + 2, s.kind});
  for (const HighlightSpan& s : after)
    if (s.start < edit_line_start || s.start >= edit_line_end) outside_after.push_back(s);
  EXPECT_EQ(outside_after, outside_before);
  const std::string edited = doc.line_string(35010);
  std::vector<HighlightSpan> on_line;
  for (const HighlightSpan& s : after)
    if (s.start >= edit_line_start && s.start < edit_line_end)
      on_line.push_back({s.start - edit_line_start, s.end - edit_line_start, s.kind});
  EXPECT_EQ(testing::show(edited, on_line),
            (std::vector<std::string>{"Label\"lx\"", "Number\"35010\"", "Mnemonic\"lda\"",
                                      "Number\"$10\"", "Comment\"; c\""}));

  // A line broken in two moves the lines after it: painting goes on with the moved colours,
  // and a job scans again from the checkpoint below the edit.
  const CharOffset broken = doc.rope().line_to_char(35020) + 2;
  doc.replace(broken, broken, "\n");  // "l35020" becomes "l3" and "5020"
  const CharRange grown{view.start, view.end + 1};
  EXPECT_TRUE(doc.spans_in(grown.start, grown.end).has_value());
  EXPECT_EQ(service.request(doc, std::vector{grown}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_EQ(gate->last_report().first_line, 34816u);
  EXPECT_EQ(gate->last_report().lines_scanned, 35041 - 34816 + 1u);
  EXPECT_EQ(doc.span_at(doc.rope().line_to_char(35022)),
            (HighlightSpan{doc.rope().line_to_char(35022).value,
                           doc.rope().line_to_char(35022).value + 6, HighlightKind::Label}));
}

TEST(SyntaxService, ColoursAGeneralLanguageWithTreeSitter) {
  SyntaxService service;
  TextDocument doc = make("[\"ab\", 12]\n", "json");
  EXPECT_EQ(service.request(doc, std::vector{range(0, 11)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  ASSERT_EQ(doc.syntax_status().kind(), Kind::Ready) << doc.syntax_status().message();
  EXPECT_EQ(doc.span_at(CharOffset{2}), (HighlightSpan{1, 5, HighlightKind::String}));
  EXPECT_EQ(doc.span_at(CharOffset{8})->kind, HighlightKind::Number);
  EXPECT_EQ(doc.syntax_at(CharOffset{2}).context, SyntaxContext::String);
  EXPECT_EQ(doc.syntax_at(CharOffset{2}).language, "json");
  // An edit shifts the tree-sitter result too, and the next request parses again.
  doc.replace(CharOffset{0}, CharOffset{0}, "\n");
  EXPECT_EQ(doc.span_at(CharOffset{3}), (HighlightSpan{2, 6, HighlightKind::String}));
  EXPECT_FALSE(doc.syntax().result_key().has_value());
  EXPECT_EQ(service.request(doc, std::vector{range(0, 12)}).kind(), Kind::Pending);
  ASSERT_TRUE(wait_collect(service, doc));
  EXPECT_EQ(doc.span_at(CharOffset{9})->kind, HighlightKind::Number);
}

TEST(SyntaxService, WorkerThreadsAreNamed) {
  EXPECT_EQ(SyntaxService::worker_name(1), "vessmer-syntax-1");
  for (std::size_t i = 0; i < kSyntaxWorkers; ++i)
    EXPECT_LE(SyntaxService::os_thread_name(i).size(), 15u);
  SyntaxService service;
  std::set<std::string> names;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      if (std::getline(comm, name)) names.insert(name);
    }
    closedir(dir);
  }
  EXPECT_TRUE(names.contains(SyntaxService::os_thread_name(0)));
  EXPECT_TRUE(names.contains(SyntaxService::os_thread_name(1)));
}

}  // namespace service_test
}  // namespace vessmer_text
