// The service control manager: query, start and stop a service by name.
// Handles are opaque numbers; 0 is never a valid handle. The calls follow
// the system's own: a failing call returns 0 or false and leaves the
// handles it was given open.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

using ServiceHandle = uint64_t;

// Access rights, as the system numbers them.
inline constexpr uint32_t SC_MANAGER_CONNECT = 0x0001;
inline constexpr uint32_t SERVICE_QUERY_STATUS = 0x0004;
inline constexpr uint32_t SERVICE_STOP = 0x0020;
// Standard required rights plus query and change configuration, query
// status, enumerate dependents, start and stop.
inline constexpr uint32_t SERVICE_START_AND_CONTROL = 0xF003F;

// Control codes.
inline constexpr uint32_t SERVICE_CONTROL_STOP = 1;

// Service states (ServiceStatus::CurrentState).
inline constexpr uint32_t SERVICE_STOPPED = 1;
inline constexpr uint32_t SERVICE_RUNNING = 4;

struct ServiceStatus {
  uint32_t CurrentState = 0;
  uint32_t CheckPoint = 0;  // grows while a start or stop makes progress
  uint32_t WaitHint = 0;    // milliseconds until the next check is worth it
};

class IServiceManager {
 public:
  virtual ~IServiceManager() = default;

  // The manager of `machine` (empty: this computer), or 0.
  virtual ServiceHandle OpenManager(const std::string& machine, uint32_t access) = 0;
  // The service `name` with the given rights, or 0.
  virtual ServiceHandle OpenService(ServiceHandle manager, const std::string& name,
                                    uint32_t access) = 0;
  // Fills `status`; false on failure.
  virtual bool QueryStatus(ServiceHandle service, ServiceStatus& status) = 0;
  // Asks the service to start; false on failure, also when it already runs.
  virtual bool Start(ServiceHandle service) = 0;
  // Sends a control code. On success and on some refusals the service's
  // status is written to `status`; `statusFilled` tells whether it was.
  virtual bool Control(ServiceHandle service, uint32_t code, ServiceStatus& status,
                       bool& statusFilled) = 0;
  virtual void Close(ServiceHandle handle) = 0;

  // Blocks the calling thread for `milliseconds`.
  virtual void Sleep(uint32_t milliseconds) = 0;
  // A monotonic clock in milliseconds, for bounding waits.
  virtual int64_t NowMs() = 0;
};

}  // namespace kvt
