/*
 * Binds a checkbox to the shadow copy service. Toggling the box starts or stops the service and
 * logs a line only when the call succeeds. Syncing sets the box from the service's state, which
 * emits toggled when the value changes.
 */
#include "ui/shadowcopybox.h"

#include <QCheckBox>

#include "imaging/servicehandling.h"

namespace kvt::ui {

namespace {
constexpr char kService[] = "VSS";
}

void ConnectShadowCopyBox(QCheckBox* box, IServiceManager& services, const KVTStrings& strings,
                          std::function<void(const std::string&)> log) {
  // The services and strings are captured by reference, so both must outlive the box.
  QObject::connect(box, &QCheckBox::toggled, box, [&services, &strings, log](bool checked) {
    if (checked) {
      if (StartServiceAndWait(services, "", kService)) log(strings.strSStartVSS);
    } else if (StopServiceAndWait(services, "", kService)) {
      log(strings.strSStopVSS);
    }
  });
}

void SyncShadowCopyBox(QCheckBox* box, IServiceManager& services) {
  box->setChecked(IsServiceRunning(services, "", kService));
}

}  // namespace kvt::ui
