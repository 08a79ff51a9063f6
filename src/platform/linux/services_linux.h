// The service manager on Linux. Linux has no service control manager of
// the kind the program talks to, so opening the manager always fails and
// every other operation fails too; only the clock and the sleep are real.
#pragma once

#include "platform/services.h"

namespace kvt {

class LinuxServiceManager final : public IServiceManager {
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
  int64_t NowMs() override;
};

}  // namespace kvt
