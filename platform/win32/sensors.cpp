// Sensors through the Sensor API (COM, on the sampling thread).
#include "platform/sensors.h"

#include <initguid.h>  // this file defines the sensor GUIDs and property keys it uses
#include <windows.h>
#include <objbase.h>
#include <portabledevicetypes.h>
#include <propidl.h>
#include <sensors.h>
#include <sensorsapi.h>
#include <wrl/client.h>

namespace tav::platform {

namespace {

using Microsoft::WRL::ComPtr;

// Owns one PROPVARIANT, filled through get(). The destructor frees whatever the value holds, so
// copying is off: two copies would free the same memory.
class PropVariant {
 public:
  PropVariant() { PropVariantInit(&v_); }
  PropVariant(const PropVariant&) = delete;
  PropVariant& operator=(const PropVariant&) = delete;
  ~PropVariant() { PropVariantClear(&v_); }
  PROPVARIANT* get() { return &v_; }
  // Widened from single precision or taken as it is; any other type
  // leaves `value` as it was.
  void readInto(double& value) const {
    if (v_.vt == VT_R4)
      value = static_cast<double>(v_.fltVal);
    else if (v_.vt == VT_R8)
      value = v_.dblVal;
  }

 private:
  PROPVARIANT v_;
};

constexpr HRESULT ACCESS_DISABLED_BY_POLICY = static_cast<HRESULT>(0x800704ECu);

}  // namespace

struct SensorSession {
  SensorKind kind = SensorKind::MOTION;
  // True only if CoInitializeEx succeeded. Each success needs one CoUninitialize on the same
  // thread, and a failure must have none, so the session has to be closed on the thread that
  // opened it.
  bool comStarted = false;
  ComPtr<ISensorManager> manager;
  ComPtr<ISensorCollection> collection;
  ComPtr<ISensor> sensor;
  ~SensorSession() {
    // Members are destroyed after this body, which would release the interfaces after
    // CoUninitialize. They are let go by hand first.
    sensor.Reset();
    collection.Reset();
    manager.Reset();
    if (comStarted) CoUninitialize();
  }
};

void sensorSessionClose(SensorSession* s) { delete s; }

// Sets session only when it returns OPENED. That does not promise a sensor: a session without one
// is handed over too, and readSensorReport returns false for it.
SensorOpenStatus openSensorSession(SensorKind kind, SensorSessionPtr& session) {
  SensorSessionPtr s(new SensorSession);
  s->kind = kind;
  // A failure here does not end the call. If the thread already runs COM in another mode, COM
  // still works, and CoCreateInstance below decides.
  s->comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  HRESULT hr = CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ISensorManager, &s->manager);
  if (hr == ACCESS_DISABLED_BY_POLICY) return SensorOpenStatus::DISABLED_BY_POLICY;
  if (FAILED(hr) || !s->manager) return SensorOpenStatus::UNAVAILABLE;

  const GUID& category = kind == SensorKind::MOTION ? SENSOR_CATEGORY_MOTION
                                                    : SENSOR_CATEGORY_ORIENTATION;
  HRESULT found = s->manager->GetSensorsByCategory(category, &s->collection);
  // Asked whatever the lookup gave; the answer is not looked at.
  s->manager->RequestPermissions(GetForegroundWindow(), s->collection.Get(), TRUE);

  ULONG count = 0;
  if (SUCCEEDED(found) && s->collection && SUCCEEDED(s->collection->GetCount(&count))) {
    // The motion sensor is asked for even from an empty collection; the
    // orientation sensor only when there is one.
    if (kind == SensorKind::MOTION || count != 0) {
      // An index past the end of the collection fails here, and the session goes on without a
      // sensor.
      if (FAILED(s->collection->GetAt(0, &s->sensor))) s->sensor.Reset();
    }
  }
  // Asks for a report every 20 milliseconds. This is best effort: when a step fails the session
  // still opens, at whatever interval the sensor has.
  if (s->sensor) {
    ComPtr<IPortableDeviceValues> values;
    if (SUCCEEDED(CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPortableDeviceValues, &values)) &&
        SUCCEEDED(values->SetUnsignedIntegerValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, 20))) {
      ComPtr<IPortableDeviceValues> results;
      s->sensor->SetProperties(values.Get(), &results);
    }
  }
  session = std::move(s);
  return SensorOpenStatus::OPENED;
}

// True means only that a report came. A field the report lacks, or holds in a type readInto does
// not take, keeps the caller's earlier value.
bool readSensorReport(SensorSession& s, SensorValues& values) {
  if (!s.sensor) return false;
  ComPtr<ISensorDataReport> report;
  if (FAILED(s.sensor->GetData(&report)) || !report) return false;
  auto read = [&](const PROPERTYKEY& key, double& value) {
    PropVariant v;
    if (SUCCEEDED(report->GetSensorValue(key, v.get()))) v.readInto(value);
  };
  // The same x, y and z carry acceleration in g for motion but field strength in milligauss
  // otherwise, so a reader of values must know the session's kind.
  if (s.kind == SensorKind::MOTION) {
    read(SENSOR_DATA_TYPE_ACCELERATION_X_G, values.x);
    read(SENSOR_DATA_TYPE_ACCELERATION_Y_G, values.y);
    read(SENSOR_DATA_TYPE_ACCELERATION_Z_G, values.z);
  } else {
    read(SENSOR_DATA_TYPE_MAGNETIC_HEADING_COMPENSATED_MAGNETIC_NORTH_DEGREES, values.heading);
    read(SENSOR_DATA_TYPE_MAGNETIC_FIELD_STRENGTH_X_MILLIGAUSS, values.x);
    read(SENSOR_DATA_TYPE_MAGNETIC_FIELD_STRENGTH_Y_MILLIGAUSS, values.y);
    read(SENSOR_DATA_TYPE_MAGNETIC_FIELD_STRENGTH_Z_MILLIGAUSS, values.z);
  }
  return true;
}

}  // namespace tav::platform
