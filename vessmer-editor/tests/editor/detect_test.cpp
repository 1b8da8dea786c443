/*
 * Runs detect_language over a table of paths, first lines, assembly extensions and preferred
 * languages, and compares the id of the language found. Each row is asked twice, once with a list
 * of lines and once with a document holding the same lines, and both calls must return the same
 * pointer. Two smaller tests pin the start-up extension list, which most rows fall back on, and
 * the limit on how many lines are taken from a document.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/app/detect.hpp"

namespace detect_test {

using editor_app::detect_language;

struct Case {
  const char* name;
  std::optional<std::string> path;
  std::vector<std::string> lines;
  // No value and an empty list differ: `{}` in a row leaves the optional unset and selects the
  // start-up list, while an explicit empty vector means that no extension counts as assembly,
  // which makes "main.asm" containing "hello" plain.
  std::optional<std::vector<std::string>> asm_extensions;  // empty: the start-up list
  const char* preferred;                                   // a language id or nullptr
  const char* expected;                                    // a language id or nullptr: plain
};

// ACME source: ";" comments and "!byte" lines, which the KickAssembler dialect does not know.
const std::vector<std::string> kAcmeSource = {
    "; the border flashes", "        !cpu 6510",     "        * = $0801",
    "start   lda #$00",     "        sta $d020",     "        inc $d020",
    "        jmp start",    "colours !byte 1, 2, 3", "text    !text \"hi\"",
};

TEST(DetectLanguage, Table) {
  // The rows also fix which clue wins. A known extension goes before the shebang, so "notes.MD"
  // stays plain despite "#!/bin/sh"; a fish shebang, however, overrides the bash that "sh" stands
  // for, and a python one does not. The shebang decides when the extension is unknown or absent.
  const std::vector<Case> cases = {
      // A shared extension is settled by the project's language alone, before any content test.
      {"ACME source under an ACME project",
       "main.asm",
       kAcmeSource,
       {},
       "6502-acme-assembly",
       "6502-acme-assembly"},
      {"ACME source under a target whose language is 6502-assembly",
       "main.asm",
       kAcmeSource,
       {},
       "6502-assembly",
       "6502-assembly"},
      {"ACME source without a project", "main.asm", kAcmeSource, {}, nullptr, "6502-assembly"},
      // Without an extension the content tests decide in registry order, and KickAssembler's
      // test, first, accepts ACME's lines too.
      {"ACME source without an extension", "main", kAcmeSource, {}, nullptr, "6502-assembly"},
      {"ACME source without an extension under an ACME project",
       "main",
       kAcmeSource,
       {},
       "6502-acme-assembly",
       "6502-acme-assembly"},
      {"no path is never detected", std::nullopt, {"#!/bin/sh"}, {}, nullptr, nullptr},
      {"a plain extension beats the shebang", "notes.MD", {"#!/bin/sh"}, {}, nullptr, nullptr},
      {"sh with a fish shebang", "build.sh", {"#!/usr/bin/env fish"}, {}, nullptr, "fish"},
      {"sh with a python shebang stays bash",
       "build.sh",
       {"#!/usr/bin/env python3"},
       {},
       nullptr,
       "bash"},
      {"no assembly extensions",
       "main.asm",
       {"hello"},
       std::vector<std::string>{},
       nullptr,
       nullptr},
      {"preferred dialect wins a shared extension",
       "src/main.s",
       {},
       {},
       "68000-assembly",
       "68000-assembly"},
      {"first assembly language without a preference",
       "src/main.s",
       {},
       {},
       nullptr,
       "6502-assembly"},
      {"a listed extension loses its dots and case",
       "x.asm",
       {},
       std::vector<std::string>{"..ASM"},
       nullptr,
       "6502-assembly"},
      {"a start-up file by name", "/home/u/.bashrc", {}, {}, nullptr, "bash"},
      {"a name without extension falls to the shebang",
       "Makefile",
       {"#!/usr/bin/perl -w"},
       {},
       nullptr,
       "perl"},
      {"an unknown extension falls to the shebang",
       "tool.zzz",
       {"#!/usr/bin/python3.12"},
       {},
       nullptr,
       "python"},
      {"an extension of the registry", "lib/x.rs", {}, {}, nullptr, "rust"},
      {"extensions ignore ASCII case", "X.C", {}, {}, nullptr, "c"},
      {"a file name that is not UTF-8 skips name and extension",
       "\xff.asm",
       {"hello"},
       {},
       nullptr,
       nullptr},
      {"a trailing dot is no extension", "notes.", {"#!/bin/zsh"}, {}, nullptr, "zsh"},
  };
  // The extensions serve as the default for rows without a list of their own. The preferred
  // language does not: each row passes its own, or null.
  const auto [start_extensions, start_preferred] = editor_app::initial_detection_settings();
  EXPECT_EQ(start_preferred, nullptr);
  for (const Case& c : cases) {
    const std::vector<std::string> extensions = c.asm_extensions.value_or(start_extensions);
    const auto* preferred = c.preferred ? vessmer_text::lang::by_id(c.preferred) : nullptr;
    std::optional<std::filesystem::path> path;
    if (c.path) path = std::filesystem::path(*c.path);
    const auto* got = detect_language(path, c.lines, extensions, preferred);
    // A null result means plain text, so it is given a name before the comparison; a failure then
    // prints readable ids instead of pointers.
    const std::string got_id = got ? std::string(got->id) : "plain";
    EXPECT_EQ(got_id, c.expected ? c.expected : "plain") << c.name;
    // The same lines in a document, read only as far as they are needed.
    std::string joined;
    for (const std::string& line : c.lines) joined += line + "\n";
    auto document = vessmer_text::TextDocument::create(joined);
    ASSERT_TRUE(document.has_value());
    // A row without lines passes a null document, which covers detection from the path alone. The
    // pointer refers to the local `document`, so it is good for this iteration only.
    const auto* from_text =
        detect_language(path, c.lines.empty() ? nullptr : &*document, extensions, preferred);
    // Compares pointers, not ids: both forms of the call must arrive at the very same language
    // entry, or both at null.
    EXPECT_EQ(from_text, got) << c.name << " (from a document)";
  }
}

TEST(DetectLanguage, StartsWithTheAssemblyLanguagesOwnList) {
  // The comparison below is between vectors, so the order of the extensions is fixed as well as
  // their content.
  const auto [extensions, preferred] = editor_app::initial_detection_settings();
  EXPECT_EQ(extensions,
            (std::vector<std::string>{"asm", "s", "a", "inc", "a65", "s65", "kick", "src"}));
}

TEST(DetectLanguage, ReadsAtMostTheFirstLines) {
  std::string text;
  // 500 lines must stay more than kDetectionLines, otherwise the size check would no longer show
  // that reading stops early.
  for (int i = 0; i < 500; ++i) text += "line\n";
  auto document = vessmer_text::TextDocument::create(text);
  ASSERT_TRUE(document.has_value());
  const auto lines = editor_app::detection_lines(*document);
  ASSERT_EQ(lines.size(), editor_app::kDetectionLines);
  // The lines come back without their line break.
  EXPECT_EQ(lines.front(), "line");
}

}  // namespace detect_test
