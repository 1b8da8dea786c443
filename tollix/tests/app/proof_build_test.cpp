// The proof build: shipped samples built with the real acme, fake KickAssemblers that write an
// empty program, hang or are not configured, a guard that catches a moved `start`, and the
// scratch folder gone after each, without following a link the tool left in it.
#include "tollix/src/build/verify.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tollix/src/project/samples.hpp"
#include "tollix/tests/app/fake_tools.hpp"
#include "zqm-core/src/json/value.hpp"

namespace proof_build_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::read_text;
using platform::testing::write_text;
using zqm::json::Value;

const samples::Sample& sample(std::string_view id) {
  const samples::Sample* found = samples::by_id(id);
  EXPECT_NE(found, nullptr) << id;
  return *found;
}

// Relies on a fixed order of the sample's files: the manifest is at index 0, and acme_size reads
// the assembler source at index 1. Only the first target of the manifest is used, so the expected
// target names below come from there too.
project::Target first_target(const samples::Sample& s) {
  auto manifest = project::parse_manifest(s.files[0].text);
  EXPECT_TRUE(manifest) << s.id;
  return manifest->targets.front();
}

class ProofBuild : public ::testing::Test {
 protected:
  verify::ProofOutcome prove(std::string_view id, project::Target target,
                             std::chrono::milliseconds limit = verify::kProofTimeLimit) {
    auto scratch = verify::scratch_dir();
    EXPECT_TRUE(scratch) << scratch.error();
    last_scratch_ = *scratch;
    // lstat looks at the entry itself, so a link put in the folder's place would not pass for the
    // folder it points to. The mask 0777 drops the file type bits and leaves only the permissions
    // to compare.
    struct stat info {};
    EXPECT_EQ(::lstat(scratch->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a private folder";
    EXPECT_TRUE(scratch->filename().native().starts_with("vessmer-tollix-proof-" +
                                                         std::to_string(::getpid()) + "-"));
    return verify::proof_build({std::move(target), &sample(id), nullptr, {}, *scratch, limit});
  }

  // The size of the program acme makes of the shipped source.
  std::uintmax_t acme_size(std::string_view id) {
    // Assembles the same source directly, outside the proof build, to get a size to compare with.
    // The command goes through the shell, so acme has to be on the PATH, and the quotes keep a
    // path with spaces in one piece.
    const std::string source = tools_ / "main.asm";
    write_text(source, std::string(sample(id).files[1].text));
    const std::string program = tools_ / "expected.prg";
    const std::string command = "acme -f cbm -o '" + program + "' '" + source + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return fs::file_size(program);
  }

  // A KickAssembler target whose java is the fake with that body.
  project::Target fake_kickassembler(const std::string& body) {
    // The fake scripts look only at their arguments, so the jar's two letters are never run as
    // Java.
    const std::string java = tools_ / "java";
    tollix_test::fake_program(java, body);
    const std::string jar = tools_ / "KickAss.jar";
    write_text(jar, "PK");
    project::Target target = first_target(sample("c64-asm-hello"));
    target.settings["kickassembler"] =
        Value(zqm::json::Object{{"jar", Value(jar)}, {"java", Value(java)}});
    return target;
  }

  void TearDown() override {
    // Empty when a test never called prove, as in TheGuardsCatchAStartThatMoved. After several
    // calls it holds the folder of the last one.
    if (!last_scratch_.empty()) {
      EXPECT_FALSE(fs::exists(last_scratch_)) << "the scratch folder goes";
    }
  }

  platform::testing::TempFolder tools_;
  fs::path last_scratch_;
  tollix_test::ScopedEnv env_{"KICKASS_JAR", "ACME"};
};

TEST_F(ProofBuild, TheAcmeSamplesBuildWithTheRealAcme) {
  for (const char* id : {"c64-acme-hello", "mega65-asm-hello"}) {
    const verify::ProofOutcome outcome = prove(id, first_target(sample(id)));
    ASSERT_TRUE(outcome.result) << id << ": " << outcome.result.error();
    // Compares the program's name and its size in bytes, not its contents.
    EXPECT_EQ(*outcome.result, (verify::ProvenProgram{"main.prg", acme_size(id)})) << id;
    EXPECT_EQ(outcome.sample, id);
    EXPECT_EQ(outcome.target_name, first_target(sample(id)).name);
  }
}

TEST_F(ProofBuild, TheGuardsCatchAStartThatMoved) {
  for (const char* id : {"c64-acme-hello", "mega65-asm-hello"}) {
    platform::testing::TempFolder temp;
    auto folder = samples::write_sample_manifest(sample(id), temp.path());
    ASSERT_TRUE(folder) << folder.error();
    std::string source = read_text((*folder / "main.asm").native());
    // The newlines on both sides match the label alone on its line and not a mention of start
    // elsewhere. They also make at + 1 the first character of the label, so the new line lands
    // directly above it.
    const auto at = source.find("\nstart\n");
    ASSERT_NE(at, std::string::npos) << id;
    // One extra byte moves start up by one address while the SYS number written in the upstart
    // stays as it was, which is the mismatch the sample's own guard has to report.
    source.insert(at + 1, "        !byte 0\n");
    write_text((*folder / "main.asm").native(), source);
    // Builds the edited copy on disk, not the shipped text, so this goes through the ordinary
    // build and not through prove.
    const build::BuildState state =
        tollix_test::build_to_end({*folder, first_target(sample(id)), nullptr, {}});
    ASSERT_EQ(state.status, build::BuildStatus::Failed) << id;
    ASSERT_FALSE(state.diagnostics.empty()) << state.output;
    EXPECT_NE(state.diagnostics[0].message.find("the SYS address in the upstart is stale"),
              std::string::npos)
        << state.diagnostics[0].message;
  }
}

TEST_F(ProofBuild, FakeKickAssemblers) {
  // Exits 0 with an empty program, and leaves a link to a folder outside in build/.
  const std::string outside = tools_ / "home";
  fs::create_directory(outside);
  write_text(outside + "/keep.txt", "mine");
  // The script takes its fifth argument as the path of the program to write. It makes that folder,
  // creates a file of zero bytes and exits 0, so only a look at the file can tell that nothing was
  // built.
  const verify::ProofOutcome empty =
      prove("c64-asm-hello", fake_kickassembler("mkdir -p \"$(dirname \"$5\")\" && : > \"$5\"\n"
                                                "ln -s '" +
                                                outside + "' \"$(dirname \"$5\")/home\"\n"));
  // The word "proven" stands in when there is a program, so error() is asked only of a failed
  // result and an unexpected success shows up as readable text.
  EXPECT_EQ(empty.result ? "proven" : empty.result.error(),
            "the tool reported success but main.prg is empty");
  EXPECT_EQ(read_text(outside + "/keep.txt"), "mine") << "the link is removed, not followed";

  // Reports an error the adapter reads: that message alone.
  const verify::ProofOutcome failed = prove(
      "c64-asm-hello", fake_kickassembler("echo \"Error: Unknown symbol 'x'\" >&2\n"
                                          "echo 'at line 3, column 9 in main.asm' >&2\nexit 1\n"));
  // The second line on stderr gives the place of the error. It must not show up in the text,
  // although the adapter needs it to read the message.
  EXPECT_EQ(failed.result ? "proven" : failed.result.error(), "Unknown symbol 'x'");

  // Fails without a diagnostic: its output, trimmed.
  const verify::ProofOutcome quiet =
      prove("c64-asm-hello", fake_kickassembler("echo '  out of memory  '\nexit 3\n"));
  EXPECT_EQ(quiet.result ? "proven" : quiet.result.error(), "out of memory");
}

TEST_F(ProofBuild, AHangingToolIsStoppedAtTheLimit) {
  const std::string pid_file = tools_ / "pid";
  const auto started = std::chrono::steady_clock::now();
  // The shell writes its own process id and then exec turns that same process into sleep, so the
  // file names the very process that has to go. The limit of one second replaces the default.
  const verify::ProofOutcome outcome = prove(
      "c64-asm-hello", fake_kickassembler("echo $$ > '" + pid_file + "'\nexec sleep 60\n"), 1s);
  // Well under the 60 seconds of the sleep, so passing means the tool was stopped and not waited
  // for, with room left for a slow computer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(outcome.result ? "proven" : outcome.result.error(),
            "the build was still going after 1 seconds and was stopped");
  const std::string pid = read_text(pid_file);
  ASSERT_FALSE(pid.empty());
  const pid_t tool = std::stoi(pid);
  // Stopped through its group: gone soon after, or at most a zombie nobody waits for.
  std::string stat;
  // Polls for at most 200 times 10 ms, about two seconds. In /proc the state letter follows the
  // command name in brackets, so ") Z " is a zombie, and an empty text is taken as a process that
  // is gone.
  for (int i = 0; i < 200; ++i) {
    stat = read_text("/proc/" + std::to_string(tool) + "/stat");
    if (stat.empty() || stat.find(") Z ") != std::string::npos) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

TEST_F(ProofBuild, AnUnconfiguredToolFailsWithTheAdaptersText) {
  const verify::ProofOutcome outcome =
      prove("c64-asm-hello", first_target(sample("c64-asm-hello")));
  ASSERT_FALSE(outcome.result);
  // rfind from position 0 can match only at the start, so this checks the beginning of the message
  // and leaves the rest of its wording free.
  EXPECT_EQ(outcome.result.error().rfind("KickAss.jar not configured", 0), 0u)
      << outcome.result.error();
}

}  // namespace proof_build_test
