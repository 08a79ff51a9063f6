/*
 * Implements a scripted service manager: handles are numbered from 1 and kept in open_, each
 * mapped to a service name, or to an empty name for a manager handle. Every call appends a text
 * line to calls_ before anything else, so failed calls are logged too. A service handle can be
 * opened only through a live manager handle, and later calls find its script through ServiceOf.
 * The millisecond clock moves only in Sleep and, by QueryCostMs, in QueryStatus.
 */
#include "platform/fake/fake_services.h"

#include <cstdio>

namespace kvt::fake {

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  // Lowercase hex without padding, e.g. 983103 gives "0xf003f"; 16 bytes hold "0x", eight digits
  // and the terminator.
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

FakeService& FakeServiceManager::AddService(const std::string& name) {
  // Assigning a default FakeService wipes any earlier script under that name, its QueryCalls count
  // included.
  return services_[name] = FakeService{};
}

ServiceHandle FakeServiceManager::OpenManager(const std::string& machine, uint32_t access) {
  calls_.push_back("OpenManager(" + machine + "," + Hex(access) + ")");
  // 0 reports failure; nextHandle_ starts at 1, so no real handle is 0.
  if (!ManagerAvailable) return 0;
  ServiceHandle handle = nextHandle_++;
  open_[handle] = "";
  return handle;
}

ServiceHandle FakeServiceManager::OpenService(ServiceHandle manager, const std::string& name,
                                              uint32_t access) {
  calls_.push_back("OpenService(" + name + "," + Hex(access) + ")");
  auto owner = open_.find(manager);
  // The parent must be an open manager handle; a service handle in its place fails.
  if (owner == open_.end() || !owner->second.empty()) return 0;
  auto service = services_.find(name);
  // Any requested bit outside GrantedAccess fails the open: granted 0x1 and asked 0x3 leaves 0x2.
  if (service == services_.end() || (access & ~service->second.GrantedAccess) != 0) return 0;
  ServiceHandle handle = nextHandle_++;
  open_[handle] = name;
  return handle;
}

FakeService* FakeServiceManager::ServiceOf(ServiceHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.empty()) return nullptr;
  return &services_[it->second];
}

bool FakeServiceManager::QueryStatus(ServiceHandle service, ServiceStatus& status) {
  calls_.push_back("QueryStatus");
  // The clock moves before the handle check, so a query on a bad handle still costs QueryCostMs.
  clockMs_ += QueryCostMs;
  FakeService* script = ServiceOf(service);
  if (script == nullptr) return false;
  // The count rises even on a failing call, so FailQueryCall 2 makes call 2 fail and call 3 answer
  // from index 2; past the end the last status repeats, e.g. with two statuses call 5 gets index
  // 1.
  int call = ++script->QueryCalls;
  if (script->Statuses.empty() || call == script->FailQueryCall) return false;
  size_t index = static_cast<size_t>(call - 1);
  if (index >= script->Statuses.size()) index = script->Statuses.size() - 1;
  status = script->Statuses[index];
  return true;
}

bool FakeServiceManager::Start(ServiceHandle service) {
  calls_.push_back("Start");
  FakeService* script = ServiceOf(service);
  return script != nullptr && script->StartSucceeds;
}

bool FakeServiceManager::Control(ServiceHandle service, uint32_t code, ServiceStatus& status,
                                 bool& statusFilled) {
  calls_.push_back("Control(" + std::to_string(code) + ")");
  // Cleared first, so a bad handle leaves it false; ControlStatus is written even when
  // ControlSucceeds is false.
  statusFilled = false;
  FakeService* script = ServiceOf(service);
  if (script == nullptr) return false;
  if (script->ControlStatus) {
    status = *script->ControlStatus;
    statusFilled = true;
  }
  return script->ControlSucceeds;
}

void FakeServiceManager::Close(ServiceHandle handle) {
  calls_.push_back("Close");
  // Erasing an unknown handle does nothing, and closing a manager leaves its service handles open.
  open_.erase(handle);
}

void FakeServiceManager::Sleep(uint32_t milliseconds) {
  calls_.push_back("Sleep(" + std::to_string(milliseconds) + ")");
  sleeps_.push_back(milliseconds);
  clockMs_ += milliseconds;
}

}  // namespace kvt::fake
