/*
 * Each call opens the manager and the service through OpenedService, which closes both when the
 * call returns. Start and stop send their request, take a first status, then WaitForState polls
 * until the target state, a failed query, a falling check point or ServiceWaitLimitMs ends it; the
 * last status decides the result.
 */
#include "imaging/servicehandling.h"

#include <algorithm>

namespace kvt {

namespace {

// The manager and service handles of one call, closed on every way out
// (the service first).
class OpenedService {
 public:
  OpenedService(IServiceManager& manager, const std::string& machine, const std::string& service,
                uint32_t access)
      : manager_(manager) {
    managerHandle_ = manager_.OpenManager(machine, SC_MANAGER_CONNECT);
    // The service is opened only with a manager handle; ok() looks at the service handle alone, so
    // either failure reads as not ok.
    if (managerHandle_ != 0) serviceHandle_ = manager_.OpenService(managerHandle_, service, access);
  }
  ~OpenedService() {
    if (serviceHandle_ != 0) manager_.Close(serviceHandle_);
    if (managerHandle_ != 0) manager_.Close(managerHandle_);
  }
  OpenedService(const OpenedService&) = delete;
  OpenedService& operator=(const OpenedService&) = delete;

  bool ok() const { return serviceHandle_ != 0; }
  ServiceHandle handle() const { return serviceHandle_; }

 private:
  IServiceManager& manager_;
  ServiceHandle managerHandle_ = 0;
  ServiceHandle serviceHandle_ = 0;
};

// Sleeps for the wait hint and queries again while the service is not in
// `target`, its check point does not drop, and the time limit is not
// reached. `status` holds the last status obtained.
void WaitForState(IServiceManager& manager, ServiceHandle service, uint32_t target,
                  ServiceStatus& status) {
  const int64_t deadline = manager.NowMs() + ServiceWaitLimitMs;
  while (status.CurrentState != target) {
    const int64_t left = deadline - manager.NowMs();
    if (left <= 0) return;
    const uint32_t checkPoint = status.CheckPoint;
    // Sleeps the wait hint but never past the deadline: a hint of 5000 ms with 1200 ms left sleeps
    // 1200.
    manager.Sleep(static_cast<uint32_t>(std::min<int64_t>(status.WaitHint, left)));
    ServiceStatus next;
    if (!manager.QueryStatus(service, next)) return;
    status = next;
    // A check point lower than before ends the wait with that status.
    if (status.CheckPoint < checkPoint) return;
  }
}

}  // namespace

uint32_t QueryServiceState(IServiceManager& manager, const std::string& machine,
                           const std::string& service) {
  OpenedService opened(manager, machine, service, SERVICE_QUERY_STATUS);
  ServiceStatus status;
  if (!opened.ok() || !manager.QueryStatus(opened.handle(), status)) return 0;
  return status.CurrentState;
}

bool IsServiceRunning(IServiceManager& manager, const std::string& machine,
                      const std::string& service) {
  return QueryServiceState(manager, machine, service) == SERVICE_RUNNING;
}

bool StartServiceAndWait(IServiceManager& manager, const std::string& machine,
                         const std::string& service) {
  OpenedService opened(manager, machine, service, SERVICE_START_AND_CONTROL);
  if (!opened.ok() || !manager.Start(opened.handle())) return false;
  ServiceStatus status;
  // WaitForState tests the state before its first query, so it needs a status to start from.
  if (!manager.QueryStatus(opened.handle(), status)) return false;
  WaitForState(manager, opened.handle(), SERVICE_RUNNING, status);
  return status.CurrentState == SERVICE_RUNNING;
}

bool StopServiceAndWait(IServiceManager& manager, const std::string& machine,
                        const std::string& service) {
  OpenedService opened(manager, machine, service, SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!opened.ok()) return false;
  ServiceStatus status;
  bool statusFilled = false;
  // When the stop request fails, only a status it filled in that reads stopped counts as success.
  if (!manager.Control(opened.handle(), SERVICE_CONTROL_STOP, status, statusFilled)) {
    return statusFilled && status.CurrentState == SERVICE_STOPPED;
  }
  // After an accepted request the status is queried afresh instead of relying on the one Control
  // returned.
  if (!manager.QueryStatus(opened.handle(), status)) return false;
  WaitForState(manager, opened.handle(), SERVICE_STOPPED, status);
  return status.CurrentState == SERVICE_STOPPED;
}

}  // namespace kvt
