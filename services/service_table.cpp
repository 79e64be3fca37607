// The services in their registration order. Device comes first: its init
// makes the machine identifier, which is handed to File before File's
// init names the temporary root after it. The close routines run in this
// order too (Storage before File).
#include <array>

#include "bridge/service_registry.h"
#include "services/appcore/appcore_service.h"
#include "services/capture/capture_service.h"
#include "services/device/device_service.h"
#include "services/device/motion_sensor_services.h"
#include "services/device/network_status_service.h"
#include "services/device/notification_service.h"
#include "services/device/platform_service.h"
#include "services/file/file_service.h"
#include "services/file/transfer_service.h"
#include "services/storage/storage_service.h"

namespace tav {

namespace {
std::array<ServiceModule*, 12> serviceTable() {
  return {
      &deviceService,         // 1 Device
      &cameraService,         // 2 Camera
      &captureService,        // 3 Capture
      &accelerometerService,  // 4 Accelerometer
      &networkStatusService,  // 5 NetworkStatus
      &notificationService,   // 6 Notification
      &storageService,        // 7 Storage
      &platformService,       // 8 Platform
      &fileService,           // 9 File
      &fileTransferService,   // 10 FileTransfer
      &compassService,        // 11 Compass
      &teskCoreService,       // 12 TeskCore
  };
}
}  // namespace

void registerServices() {
  for (ServiceModule* m : serviceTable()) {
    if (!m) continue;
    if (m == &fileService) file::setTemporaryRootName(machineIdentifier());
    registerService(m);
  }
}

void closeServices() {
  for (ServiceModule* m : serviceTable())
    if (m && m->close) m->close();
}

}  // namespace tav
