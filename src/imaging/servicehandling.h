// Querying, starting and stopping a service through the service manager,
// waiting for the service to reach the requested state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services.h"

namespace kvt {

// The longest a start or stop waits for its service, in milliseconds. The
// service reports how long to wait next (its wait hint) and shows progress
// by a growing check point; one that keeps its check point without ever
// arriving would otherwise block the caller for good.
inline constexpr int64_t ServiceWaitLimitMs = 60000;

// The service's state (SERVICE_STOPPED 1, SERVICE_RUNNING 4, ...), or 0 when
// the manager, the service or its status cannot be had. `machine` empty
// means this computer.
uint32_t QueryServiceState(IServiceManager& manager, const std::string& machine,
                           const std::string& service);

// QueryServiceState says SERVICE_RUNNING.
bool IsServiceRunning(IServiceManager& manager, const std::string& machine,
                      const std::string& service);

// Starts the service and waits while its check point grows. True when it
// was started and reached SERVICE_RUNNING; false when any call fails (also
// when it already runs), the check point drops, or the wait limit passes.
bool StartServiceAndWait(IServiceManager& manager, const std::string& machine,
                         const std::string& service);

// Asks the service to stop and waits likewise. True when the last status
// obtained, from the stop request itself or from the queries after it,
// says SERVICE_STOPPED; false when no status was obtained.
bool StopServiceAndWait(IServiceManager& manager, const std::string& machine,
                        const std::string& service);

}  // namespace kvt
