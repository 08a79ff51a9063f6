/*
 * Checks the helpers that query, start and stop a named service through a fake service manager
 * whose services answer each status query from a scripted list. The start and stop waits are
 * driven by those answers. A pending answer whose checkpoint does not drop leads to a sleep and
 * another query. A dropping checkpoint or a failed query ends in false, and every wait is bounded
 * by ServiceWaitLimitMs. The fake records each sleep, call and open handle, so the tests also
 * check the exact sleeps taken and that every handle opened was closed, including on failure
 * paths.
 */
#include "imaging/servicehandling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/fake/fake_services.h"

namespace kvt {
namespace {

using fake::FakeService;
using fake::FakeServiceManager;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Pending state values used by the scripts; running and stopped come from the named SERVICE_
// constants.
constexpr uint32_t kStartPending = 2;
constexpr uint32_t kStopPending = 3;

// Checkpoint and wait hint default to zero, the form used for final states.
ServiceStatus Status(uint32_t state, uint32_t checkPoint = 0, uint32_t waitHint = 0) {
  return {state, checkPoint, waitHint};
}

enum class Op { Start, Stop };

// One scripted wait: script sets up the fake before the call, expected is the helper's result, and
// sleeps is the exact list of sleep lengths in milliseconds.
struct WaitCase {
  const char* name;
  Op op;
  std::function<void(FakeService&, FakeServiceManager&)> script;
  bool expected;
  std::vector<uint32_t> sleeps;
};

class ServiceWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ServiceWaitTest, EndsAsScripted) {
  const WaitCase& c = GetParam();
  FakeServiceManager manager;
  c.script(manager.AddService("VSS"), manager);
  bool result = c.op == Op::Start ? StartServiceAndWait(manager, "", "VSS")
                                  : StopServiceAndWait(manager, "", "VSS");
  EXPECT_EQ(result, c.expected);
  EXPECT_THAT(manager.Sleeps(), ElementsAreArray(c.sleeps));
  EXPECT_EQ(manager.OpenHandles(), 0) << "every opened handle is closed";
}

const WaitCase kWaitCases[] = {
    {"StartRunningAtOnce",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) { s.Statuses = {Status(SERVICE_RUNNING)}; },
     true,
     {}},
    {"StartGrowingCheckPointKeepsWaiting",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) {
       // Each pending answer is followed by a sleep of its wait hint: 100, 200, then 300. The
       // third answer repeats checkpoint 2, and an unchanged checkpoint still lets waiting go on
       // until the running answer.
       s.Statuses = {Status(kStartPending, 1, 100), Status(kStartPending, 2, 200),
                     Status(kStartPending, 2, 300), Status(SERVICE_RUNNING, 0, 0)};
     },
     true,
     {100, 200, 300}},
    {"StartDroppingCheckPointGivesUp",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) {
       // Checkpoint 5 then 4: after the first 10 ms sleep the drop ends the wait with false, and
       // the running answer is never read.
       s.Statuses = {Status(kStartPending, 5, 10), Status(kStartPending, 4, 10),
                     Status(SERVICE_RUNNING)};
     },
     false,
     {10}},
    {"StartRefusedWhenAlreadyRunning",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) {
       // A refused start fails even though the service reports running; start does not take the
       // current state as success.
       s.StartSucceeds = false;
       s.Statuses = {Status(SERVICE_RUNNING)};
     },
     false,
     {}},
    {"StartFirstQueryFails", Op::Start, [](FakeService&, FakeServiceManager&) {}, false, {}},
    {"StartQueryFailsWhileWaiting",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) {
       s.Statuses = {Status(kStartPending, 1, 50), Status(SERVICE_RUNNING)};
       // The second status query fails, so the wait ends false after the one 50 ms sleep taken on
       // the first answer.
       s.FailQueryCall = 2;
     },
     false,
     {50}},
    {"StartStuckCheckPointEndsAtTheTimeLimit",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) { s.Statuses = {Status(kStartPending, 3, 20000)}; },
     false,
     {20000, 20000, 20000}},
    {"StartHugeWaitHintIsCutToTheLimit",
     Op::Start,
     [](FakeService& s, FakeServiceManager&) {
       // A hint of 0xFFFFFFFF is slept as ServiceWaitLimitMs, not as the raw hint, and the next
       // answer then gives true.
       s.Statuses = {Status(kStartPending, 1, 0xFFFFFFFF), Status(SERVICE_RUNNING)};
     },
     true,
     {static_cast<uint32_t>(ServiceWaitLimitMs)}},
    {"StartNoManager",
     Op::Start,
     [](FakeService& s, FakeServiceManager& m) {
       m.ManagerAvailable = false;
       s.Statuses = {Status(SERVICE_RUNNING)};
     },
     false,
     {}},
    {"StopAcceptedAndStopped",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) {
       // The status returned by the stop control is not slept on. The one 40 ms sleep comes from
       // the first queried answer, after which the stopped answer gives true.
       s.ControlStatus = Status(kStopPending, 1, 40);
       s.Statuses = {Status(kStopPending, 1, 40), Status(SERVICE_STOPPED)};
     },
     true,
     {40}},
    {"StopDroppingCheckPointGivesUp",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) {
       // Stop also gives up when the checkpoint falls from 3 to 1, after one 5 ms sleep.
       s.Statuses = {Status(kStopPending, 3, 5), Status(kStopPending, 1, 5)};
     },
     false,
     {5}},
    {"StopRefusedButStatusSaysStopped",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) {
       // When the stop control is refused, the status it returned decides alone: stopped counts as
       // success, with no query and no sleep.
       s.ControlSucceeds = false;
       s.ControlStatus = Status(SERVICE_STOPPED);
     },
     true,
     {}},
    {"StopRefusedWhileRunning",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) {
       // Refused with a running status gives false; the stopped answer in Statuses is never
       // queried.
       s.ControlSucceeds = false;
       s.ControlStatus = Status(SERVICE_RUNNING);
       s.Statuses = {Status(SERVICE_STOPPED)};
     },
     false,
     {}},
    {"StopRefusedWithoutStatus",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) {
       // Refused with no control status also gives false, again without querying.
       s.ControlSucceeds = false;
       s.Statuses = {Status(SERVICE_STOPPED)};
     },
     false,
     {}},
    {"StopAcceptedButQueryFails",
     Op::Stop,
     [](FakeService& s, FakeServiceManager&) { s.ControlStatus = Status(SERVICE_STOPPED); },
     false,
     {}},
};

// Each instance is named after its case, so the names must stay unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Waits, ServiceWaitTest, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a zero wait hint the helper still sleeps between queries. Each query advances the fake
// clock by 1000 ms, and 60 sleeps are taken before the time spent passes the limit, so the wait
// ends false rather than polling forever.
TEST(ServiceWaitLimit, AZeroHintPollsUntilTheClockPassesTheLimit) {
  FakeServiceManager manager;
  manager.QueryCostMs = 1000;
  manager.AddService("VSS").Statuses = {Status(kStartPending, 7, 0)};
  EXPECT_FALSE(StartServiceAndWait(manager, "", "VSS"));
  EXPECT_EQ(manager.Sleeps().size(), 60u);
  EXPECT_EQ(manager.OpenHandles(), 0);
}

// Each operation opens the manager and the service with its own access mask, recorded in the call
// strings. The query closes both handles after its one status query.
TEST(ServiceCalls, AskForTheRightsEachOperationNeeds) {
  FakeServiceManager manager;
  manager.AddService("VSS").Statuses = {Status(SERVICE_RUNNING)};
  EXPECT_EQ(QueryServiceState(manager, "", "VSS"), SERVICE_RUNNING);
  EXPECT_THAT(manager.Calls(), ElementsAre("OpenManager(,0x1)", "OpenService(VSS,0x4)",
                                           "QueryStatus", "Close", "Close"));

  FakeServiceManager starter;
  starter.AddService("VSS").Statuses = {Status(SERVICE_RUNNING)};
  EXPECT_TRUE(StartServiceAndWait(starter, "", "VSS"));
  EXPECT_THAT(starter.Calls(), Contains("OpenService(VSS,0xf003f)"));
  EXPECT_THAT(starter.Calls(), Contains("Start"));

  FakeServiceManager stopper;
  stopper.AddService("VSS").Statuses = {Status(SERVICE_STOPPED)};
  EXPECT_TRUE(StopServiceAndWait(stopper, "", "VSS"));
  EXPECT_THAT(stopper.Calls(), Contains("OpenService(VSS,0x24)"));
  EXPECT_THAT(stopper.Calls(), Contains("Control(1)"));
}

// Each failure point (no manager, an unknown service name, a failing query) gives state 0 and not
// running, with no handle left open.
TEST(ServiceQuery, FailuresGiveStateZero) {
  struct Case {
    const char* name;
    bool managerAvailable;
    const char* service;
    bool queryWorks;
  };
  const Case cases[] = {
      {"no manager", false, "VSS", true},
      {"unknown service", true, "NoSuchService", true},
      {"query fails", true, "VSS", false},
  };
  for (const Case& c : cases) {
    FakeServiceManager manager;
    manager.ManagerAvailable = c.managerAvailable;
    FakeService& vss = manager.AddService("VSS");
    if (c.queryWorks) vss.Statuses = {Status(SERVICE_RUNNING)};
    EXPECT_EQ(QueryServiceState(manager, "", c.service), 0u) << c.name;
    EXPECT_FALSE(IsServiceRunning(manager, "", c.service)) << c.name;
    EXPECT_EQ(manager.OpenHandles(), 0) << c.name;
  }
}

TEST(ServiceQuery, RunningOnlyForStateFour) {
  FakeServiceManager manager;
  FakeService& vss = manager.AddService("VSS");
  vss.Statuses = {Status(SERVICE_STOPPED)};
  EXPECT_FALSE(IsServiceRunning(manager, "", "VSS"));
  vss.Statuses = {Status(SERVICE_RUNNING)};
  // Resets the fake's query count so the second call reads the new status list from its start.
  vss.QueryCalls = 0;
  EXPECT_TRUE(IsServiceRunning(manager, "", "VSS"));
}

TEST(ServiceManager, OpenServiceFailsWithoutTheRights) {
  FakeServiceManager manager;
  FakeService& vss = manager.AddService("VSS");
  // The service grants only query rights, so opening it for a start fails. The helper returns
  // false before any start or sleep and still closes the manager handle.
  vss.GrantedAccess = SERVICE_QUERY_STATUS;
  vss.Statuses = {Status(SERVICE_STOPPED)};
  EXPECT_FALSE(StartServiceAndWait(manager, "", "VSS"));
  EXPECT_THAT(manager.Sleeps(), IsEmpty());
  EXPECT_EQ(manager.OpenHandles(), 0);
}

}  // namespace
}  // namespace kvt
