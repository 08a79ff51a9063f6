/*
 * Implements the service manager without any service control. OpenManager and OpenService return
 * handle 0, QueryStatus, Start and Control return false, and Close does nothing. Sleep and NowMs
 * are the only working parts.
 */
#include "platform/linux/services_linux.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace kvt {

ServiceHandle LinuxServiceManager::OpenManager(const std::string& /*machine*/,
                                               uint32_t /*access*/) {
  return 0;
}

ServiceHandle LinuxServiceManager::OpenService(ServiceHandle /*manager*/,
                                               const std::string& /*name*/, uint32_t /*access*/) {
  return 0;
}

bool LinuxServiceManager::QueryStatus(ServiceHandle /*service*/, ServiceStatus& /*status*/) {
  return false;
}

bool LinuxServiceManager::Start(ServiceHandle /*service*/) { return false; }

bool LinuxServiceManager::Control(ServiceHandle /*service*/, uint32_t /*code*/,
                                  ServiceStatus& /*status*/, bool& statusFilled) {
  // Control also reports that status was not filled, so callers have no status to read.
  statusFilled = false;
  return false;
}

void LinuxServiceManager::Close(ServiceHandle /*handle*/) {}

void LinuxServiceManager::Sleep(uint32_t milliseconds) {
  // Example: 2500 ms becomes 2 s plus 500000000 ns. nanosleep writes the remaining time back into
  // left, so each retry sleeps only the rest.
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // Sleep the whole time even when a signal interrupts it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t LinuxServiceManager::NowMs() {
  using namespace std::chrono;
  // steady_clock is not moved by wall-clock changes, so only differences between two readings mean
  // anything.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kvt
