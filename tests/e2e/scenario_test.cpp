// Every scenario of tests/scenarios/ as its own test case, run through the host
// executables on a temporary tree.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>

#include "runner.h"
#include "scenario.h"
#include "target.h"

namespace e2e {

// gtest shows a parameter by where it stands (the test name holds its name already).
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.Source; }

namespace {

class ScenarioTest : public testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, Runs)
{
    const Scenario& s = GetParam();
    for (const std::string& e : s.Errors)
        ADD_FAILURE() << e;
    if (!s.Errors.empty())
        return;
    if (s.Only == "dos")
        GTEST_SKIP() << "runs on the DOS build only";
    if (std::string why = HostDependence(s.Name); !why.empty())
        GTEST_SKIP() << "depends on the host: " << why;

    Sandbox box;
    std::string error;
    ASSERT_TRUE(box.Build(s, error)) << error;
    RunResult r = box.Run(ProgramBinary(s.Program), SplitArgs(s.Args), s.Env, s.Cwd, s.Clock, "",
                          s.StdoutRoom ? *s.StdoutRoom : -1);
    for (const std::string& fault : CheckRun(s, box, r))
        ADD_FAILURE() << s.Source << " " << s.Name << ":\n" << fault;
}

// The scenario's name, reduced to the characters gtest allows.
std::string TestName(const testing::TestParamInfo<Scenario>& info)
{
    std::string name;
    for (char c : info.param.Name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The list of scenarios that depend on the host names real scenarios, each with a reason.
TEST(HostDependentList, NamesScenariosWithReasons)
{
    std::set<std::string> names;
    for (const Scenario& s : LoadScenarios({SCENARIO_DIR}))
        names.insert(s.Name);
    for (const auto& [name, reason] : WindowsDependence()) {
        EXPECT_TRUE(names.count(name)) << "windows.lst names no scenario: " << name;
        EXPECT_FALSE(reason.empty()) << "windows.lst gives no reason for " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest,
                         testing::ValuesIn(LoadScenarios({SCENARIO_DIR})), TestName);

}  // namespace
}  // namespace e2e
