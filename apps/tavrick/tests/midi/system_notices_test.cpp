#include "midi/system_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class Notice { suspend, resume_automatic, resume_suspend };

struct ResumeCase {
  const char* name;
  std::vector<Notice> notices;
  int handled;  // resumes handled
};

const ResumeCase k_resume_cases[] = {
    {"an unattended wake", {Notice::suspend, Notice::resume_automatic}, 1},
    // The user's notice may follow the automatic one seconds later: still one resume.
    {"a wake by the user", {Notice::suspend, Notice::resume_automatic, Notice::resume_suspend}, 1},
    {"two sleeps",
     {Notice::suspend, Notice::resume_automatic, Notice::resume_suspend, Notice::suspend,
      Notice::resume_automatic},
     2},
    // Registered while the machine slept: the first resume counts without a suspend before it.
    {"no suspend told", {Notice::resume_automatic, Notice::resume_suspend}, 1},
};

TEST(ResumeNoticesTest, OneResumeIsHandledOnceWhateverItsNotices) {
  for (const ResumeCase& test : k_resume_cases) {
    tavrick::ResumeNotices resumes;
    int handled = 0;
    for (const Notice notice : test.notices) {
      if (notice == Notice::suspend) {
        resumes.suspending();
      } else if (resumes.first_of_resume()) {
        ++handled;
      }
    }
    EXPECT_EQ(handled, test.handled) << test.name;
  }
}

}  // namespace
