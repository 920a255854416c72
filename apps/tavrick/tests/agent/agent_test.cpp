// The real tavrick-agent program, with its data folder in a scratch folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "desktop/data_dir.h"
#include "desktop/instance_lock.h"
#include "support/background_process.h"
#include "support/process_io.h"
#include "support/scratch_folder.h"

namespace tavrick {
namespace {

struct AgentTest : testing::Test {
  test::ScratchFolder scratch;
  std::filesystem::path base = scratch.path() / "app data";
  // For the locks this test takes itself and for the agents it starts, which inherit it.
  test::ScopedEnv local_app_data{"LOCALAPPDATA", path_text(base)};
  std::filesystem::path log_file = base / "Orvalen Sorvic" / "loupedeck.log";

  test::ProgramResult run_agent(const std::vector<std::string>& args) {
    return test::run_program(TAVRICK_AGENT_EXE, args, {{"LOCALAPPDATA", path_text(base)}},
                             scratch.path());
  }
};

TEST_F(AgentTest, BadPortIsLoggedWithATimeStampAndEndsWith2BeforeTheLock) {
  const test::ProgramResult result = run_agent({"--port", "0"});
  EXPECT_EQ(result.exit_code, 2);
  const std::string log = test::read_file(log_file);
  EXPECT_TRUE(std::regex_match(log, std::regex("[0-9]+ ✗ --port phải là số từ 1 đến 65535\n")))
      << log;
  EXPECT_FALSE(std::filesystem::exists(base / "Orvalen Sorvic" / "loupedeck.lock"));
}

// Without its log file the agent's lines go to standard output, which a started agent lacks but
// a test has: they are written before the process ends, though the writer is another thread.
TEST_F(AgentTest, WithoutTheLogFileLinesGoToStandardOutputBeforeTheEnd) {
  test::write_file(base, "a file where the data folder should be");
  const test::ProgramResult result = run_agent({"--port", "0"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "✗ --port phải là số từ 1 đến 65535\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(AgentTest, SecondBridgeStepsAsideWith0) {
  const auto held = acquire_instance_lock();
  ASSERT_TRUE(held.has_value()) << held.error().message;
  const test::ProgramResult result = run_agent({"run", "--port", "7980"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string log = test::read_file(log_file);
  EXPECT_TRUE(std::regex_match(
      log, std::regex("[0-9]+ driver Loupedeck đã đang chạy \\(chỉ được một bản\\); bản này "
                      "thoát\n")))
      << log;
}

// A lock file that cannot be opened at all is no other bridge: the agent logs the fault and ends
// with 1, without the words of a second start.
TEST_F(AgentTest, UnopenableLockFileIsLoggedAsAFaultAndEndsWith1) {
  const std::filesystem::path lock_file = base / "Orvalen Sorvic" / "loupedeck.lock";
  std::filesystem::create_directories(lock_file);
  const auto expected = acquire_instance_lock();
  ASSERT_FALSE(expected.has_value());
  ASSERT_EQ(expected.error().refusal, LockRefusal::failed);
  const test::ProgramResult result = run_agent({"--no-env"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string log = test::read_file(log_file);
  EXPECT_TRUE(std::regex_search(log, std::regex("^[0-9]+ ✗ "))) << log;
  EXPECT_TRUE(log.ends_with(" ✗ " + expected.error().message + "\n")) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(log.find("bản này thoát"), std::string::npos) << log;
}

// A running agent holds the lock; once it has been killed, as by a crash, the lock is free.
TEST_F(AgentTest, RunningAgentHoldsTheLockUntilItIsKilled) {
  test::BackgroundProcess agent(
      TAVRICK_AGENT_EXE, {"--no-env", "--port", "9", "--source", "tavrick-test-no-such-port"},
      scratch.path());
  ASSERT_TRUE(agent.started());
  // The agent logs nothing before it holds the lock: its first line means it has it.
  ASSERT_TRUE(test::wait_until([&] { return !test::read_file(log_file).empty(); }));
  const auto refused = acquire_instance_lock();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "driver Loupedeck đã đang chạy (chỉ được một bản)");

  agent.kill();
  const auto free = acquire_instance_lock();
  EXPECT_TRUE(free.has_value()) << free.error().message;
}

}  // namespace
}  // namespace tavrick
