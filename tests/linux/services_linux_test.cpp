/*
 * Checks that the Linux service manager offers no service control: opening a manager gives 0, the
 * service helpers report a stopped service and fail to start or stop it, and Sleep waits at least
 * the asked milliseconds as measured by NowMs.
 */
#include "platform/linux/services_linux.h"

#include <gtest/gtest.h>

#include "imaging/servicehandling.h"

namespace kvt {
namespace {

TEST(LinuxServices, HaveNoManagerSoEveryOperationReportsZeroOrFalse) {
  LinuxServiceManager manager;
  EXPECT_EQ(manager.OpenManager("", SC_MANAGER_CONNECT), 0u);
  EXPECT_EQ(QueryServiceState(manager, "", "VSS"), 0u);
  EXPECT_FALSE(IsServiceRunning(manager, "", "VSS"));
  EXPECT_FALSE(StartServiceAndWait(manager, "", "VSS"));
  EXPECT_FALSE(StopServiceAndWait(manager, "", "VSS"));
}

TEST(LinuxServices, SleepWaitsOnTheMonotonicClock) {
  LinuxServiceManager manager;
  int64_t before = manager.NowMs();
  manager.Sleep(20);
  EXPECT_GE(manager.NowMs() - before, 20);
}

}  // namespace
}  // namespace kvt
