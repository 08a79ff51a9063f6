// An in-memory service manager for tests: services with scripted answers,
// every call recorded, and a clock that only sleeps (and, when asked,
// queries) move.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kvt::fake {

struct FakeService {
  bool StartSucceeds = true;
  bool ControlSucceeds = true;
  // What Control writes to its status record, on success or refusal;
  // nothing when empty.
  std::optional<ServiceStatus> ControlStatus;
  // Answers to the successive QueryStatus calls; the last one repeats.
  // Empty: every query fails.
  std::vector<ServiceStatus> Statuses;
  // The Nth query (1-based) fails; 0 never.
  int FailQueryCall = 0;
  // Rights OpenService requires; an open asking for any other right fails.
  uint32_t GrantedAccess = 0xFFFFFFFF;

  int QueryCalls = 0;
};

class FakeServiceManager final : public IServiceManager {
 public:
  ServiceHandle OpenManager(const std::string& machine, uint32_t access) override;
  ServiceHandle OpenService(ServiceHandle manager, const std::string& name,
                            uint32_t access) override;
  bool QueryStatus(ServiceHandle service, ServiceStatus& status) override;
  bool Start(ServiceHandle service) override;
  bool Control(ServiceHandle service, uint32_t code, ServiceStatus& status,
               bool& statusFilled) override;
  void Close(ServiceHandle handle) override;
  void Sleep(uint32_t milliseconds) override;
  int64_t NowMs() override { return clockMs_; }

  // Adds (or replaces) a service and returns its script.
  FakeService& AddService(const std::string& name);

  // False: OpenManager fails, as without rights.
  bool ManagerAvailable = true;
  // Milliseconds the clock moves on every QueryStatus.
  int64_t QueryCostMs = 0;

  // Every call in order, e.g. "OpenManager(,0x1)", "OpenService(VSS,0xf003f)",
  // "Start", "QueryStatus", "Control(1)", "Sleep(500)", "Close".
  const std::vector<std::string>& Calls() const { return calls_; }
  const std::vector<uint32_t>& Sleeps() const { return sleeps_; }
  // Handles opened and not yet closed.
  int OpenHandles() const { return static_cast<int>(open_.size()); }

 private:
  FakeService* ServiceOf(ServiceHandle handle);

  std::map<std::string, FakeService> services_;
  std::map<ServiceHandle, std::string> open_;  // handle -> service name ("" for a manager)
  ServiceHandle nextHandle_ = 1;
  std::vector<std::string> calls_;
  std::vector<uint32_t> sleeps_;
  int64_t clockMs_ = 0;
};

}  // namespace kvt::fake
