#include "desktop/console_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrick {
namespace {

using namespace std::chrono_literals;

/// What reached the sink, in order: "out:" or "err:" and the text.
class RecordingSink {
 public:
  /// The sink blocks in its call for a text equal to `text` until release(): a stalled output.
  void block_on(std::string text) { m_block_on = std::move(text); }

  /// Lets a blocked call end, and every later one pass.
  void release() { m_released.set_value(); }

  /// Waits until the sink is blocked.
  void wait_blocked() { m_blocked.get_future().wait(); }

  ConsoleQueue::Sink sink() {
    return [this](Stream stream, std::string_view text) {
      if (text == m_block_on) {
        m_blocked.set_value();
        m_release.wait();
      }
      const std::lock_guard lock(m_mutex);
      m_texts.push_back((stream == Stream::out ? "out:" : "err:") + std::string(text));
    };
  }

  std::vector<std::string> texts() const {
    const std::lock_guard lock(m_mutex);
    return m_texts;
  }

 private:
  std::string m_block_on = "\x01never";
  std::promise<void> m_blocked;
  std::promise<void> m_released;
  std::shared_future<void> m_release = m_released.get_future().share();
  mutable std::mutex m_mutex;
  std::vector<std::string> m_texts;
};

/// "out:" line texts numbered `from` to `to`, as push_numbered queues them.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> texts;
  for (int i = from; i <= to; ++i) {
    texts.push_back("out:" + std::to_string(i) + "\n");
  }
  return texts;
}

void push_numbered(ConsoleQueue& queue, int from, int to) {
  for (int i = from; i <= to; ++i) {
    queue.push_line(std::to_string(i) + "\n");
  }
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string notice(std::uint64_t count) { return "out:" + dropped_lines_notice(count) + "\n"; }

struct ConsoleQueueTest : testing::Test {
  /// Runs the writer on its own thread until the queue is closed and empty.
  void start_writer(ConsoleQueue& queue) {
    writer = std::thread([&queue] {
      while (queue.write_next()) {
      }
    });
  }

  /// Closes the queue and waits until the writer has written everything.
  void drain(ConsoleQueue& queue) {
    queue.close();
    writer.join();
  }

  RecordingSink recorded;
  std::thread writer;
};

TEST_F(ConsoleQueueTest, LinesAndCommandOutputComeOutWholeInOrder) {
  ConsoleQueue queue(recorded.sink(), {});
  start_writer(queue);
  queue.push_line("→ đang nghe Loupedeck+\n");
  EXPECT_TRUE(queue.write_and_wait(Stream::out, "Đang xem thiết bị.\n\n"));
  queue.push_line("NÚM  CC 33 Exposure  delta +1\n");
  EXPECT_TRUE(queue.write_and_wait(Stream::err, "✗ lỗi\n"));
  queue.push_line("");  // an empty text is still an entry of its own
  queue.push_line("cuối\n");
  EXPECT_TRUE(queue.flush());
  const std::vector<std::string> expected = {
      "out:→ đang nghe Loupedeck+\n",
      "out:Đang xem thiết bị.\n\n",
      "out:NÚM  CC 33 Exposure  delta +1\n",
      "err:✗ lỗi\n",
      "out:",
      "out:cuối\n",
  };
  EXPECT_EQ(recorded.texts(), expected);
  drain(queue);
}

TEST_F(ConsoleQueueTest, LinesFromManyThreadsAreKeptWholeAndInEachThreadsOrder) {
  ConsoleQueue queue(recorded.sink(), {.lines = 1'000'000});
  start_writer(queue);
  constexpr int k_lines = 2000;
  auto logger = [&queue](char name) {
    for (int i = 0; i < k_lines; ++i) {
      queue.push_line(std::string(1, name).append(std::to_string(i)).append("\n"));
    }
  };
  std::thread a(logger, 'a');
  std::thread b(logger, 'b');
  a.join();
  b.join();
  drain(queue);
  int next[2] = {0, 0};
  for (const std::string& text : recorded.texts()) {
    const int which = text[4] - 'a';
    ASSERT_TRUE(which == 0 || which == 1) << text;
    const std::string expected =
        std::string("out:").append(1, text[4]).append(std::to_string(next[which]++)).append("\n");
    EXPECT_EQ(text, expected);
  }
  EXPECT_EQ(next[0], k_lines);
  EXPECT_EQ(next[1], k_lines);
}

TEST_F(ConsoleQueueTest, BeyondTheBoundLinesAreDroppedAndCountedWhereTheyWereLost) {
  // No writer yet: the queue fills up as behind a stalled output.
  ConsoleQueue queue(recorded.sink(), {.lines = 5});
  push_numbered(queue, 1, 8);       // 6, 7, 8 are dropped
  ASSERT_TRUE(queue.write_next());  // 1 is written: room, and the notice takes it
  push_numbered(queue, 9, 9);       // full again: dropped, with a notice of its own
  start_writer(queue);
  ASSERT_TRUE(queue.flush());
  push_numbered(queue, 10, 10);  // room again
  drain(queue);
  EXPECT_EQ(recorded.texts(),
            joined(joined(numbered(1, 5), {notice(3), notice(1)}), numbered(10, 10)));
}

TEST_F(ConsoleQueueTest, CommandOutputIsNeverDroppedAndFollowsTheNoticeOfEarlierLosses) {
  ConsoleQueue queue(recorded.sink(), {.lines = 3});
  push_numbered(queue, 1, 5);  // 4 and 5 are dropped
  auto header = std::async(std::launch::async,
                           [&queue] { return queue.write_and_wait(Stream::out, "header\n"); });
  start_writer(queue);
  EXPECT_TRUE(header.get());
  drain(queue);
  EXPECT_EQ(recorded.texts(), joined(numbered(1, 3), {notice(2), "out:header\n"}));
}

struct ByteCase {
  std::vector<std::string> lines;
  std::vector<std::string> written;
  const char* why;
};

const ByteCase k_byte_cases[] = {
    {{"aaa\n", "bbb\n", "ccc\n"}, {"out:aaa\n", "out:bbb\n", notice(1)}, "third passes the bound"},
    {{"a-line-longer-than-ten\n", "b\n"},
     {"out:a-line-longer-than-ten\n", notice(1)},
     "a long line alone passes into an empty queue, nothing after it"},
    {{"123456789\n", "x\n"}, {"out:123456789\n", notice(1)}, "exactly the bound is full"},
};

TEST_F(ConsoleQueueTest, TheBoundCountsBytesToo) {
  for (const ByteCase& c : k_byte_cases) {
    RecordingSink sink;
    ConsoleQueue queue(sink.sink(), {.bytes = 10});
    for (const std::string& line : c.lines) {
      queue.push_line(line);
    }
    queue.close();
    while (queue.write_next()) {
    }
    EXPECT_EQ(sink.texts(), c.written) << c.why;
  }
}

TEST_F(ConsoleQueueTest, LoggingNeverWaitsForAStalledOutput) {
  ConsoleQueue queue(recorded.sink(), {.lines = 100, .stall = 50ms});
  recorded.block_on("0\n");
  start_writer(queue);
  push_numbered(queue, 0, 0);
  recorded.wait_blocked();
  // The writer is stuck in its first write. Were a push to wait for it, this would never end.
  push_numbered(queue, 1, 10'000);
  EXPECT_TRUE(recorded.texts().empty());
  // Waiting for the stalled output ends after the stall limit, reporting that it did not move.
  EXPECT_FALSE(queue.flush());
  EXPECT_FALSE(queue.write_and_wait(Stream::err, "✗ lỗi\n"));

  recorded.release();
  drain(queue);
  // The text that was given up on is still written, in its place.
  EXPECT_EQ(recorded.texts(), joined(numbered(0, 100), {notice(9'900), "err:✗ lỗi\n"}));
}

TEST_F(ConsoleQueueTest, CommandOutputWaitsThroughItsOwnLongWrite) {
  // A pager that the user pages through slowly: the listing's own write takes long, and its
  // caller must not end (and the process exit cut it) meanwhile.
  ConsoleQueue queue(recorded.sink(), {.stall = 20ms});
  recorded.block_on("listing\n");
  start_writer(queue);
  auto listing = std::async(std::launch::async,
                            [&queue] { return queue.write_and_wait(Stream::out, "listing\n"); });
  recorded.wait_blocked();
  // Many times the stall limit: a wait that gave up would have returned by now.
  EXPECT_EQ(listing.wait_for(400ms), std::future_status::timeout);
  recorded.release();
  EXPECT_TRUE(listing.get());
  drain(queue);
  EXPECT_EQ(recorded.texts(), std::vector<std::string>{"out:listing\n"});
}

}  // namespace
}  // namespace tavrick
