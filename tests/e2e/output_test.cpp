// Standard output that cannot be written: the run ends with the run-failure report's
// status as exit code, 101 for a full medium.
#include <gtest/gtest.h>

#include "runner.h"

namespace e2e {
namespace {

class FullOutputTest : public testing::TestWithParam<const char*> {};

TEST_P(FullOutputTest, EndsWithStatus101)
{
    Sandbox box;
    Scenario empty;
    std::string error;
    ASSERT_TRUE(box.Build(empty, error)) << error;
    RunResult r = box.Run(ProgramBinary(GetParam()), {"/L"}, {}, "\\", empty.Clock, "/dev/full");
    EXPECT_EQ(r.Failure, "");
    EXPECT_EQ(r.Exit, 101) << r.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Programs, FullOutputTest, testing::Values("keepup", "redater"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
}  // namespace e2e
