// Sensors from the kernel's Industrial I/O devices in sysfs
// (<sysfs root>/bus/iio/devices/iio:deviceN). The interface counts as
// present when that folder exists. Channel values are (raw + offset) x
// scale in the subsystem's units: m/s^2 for acceleration, gauss for the
// magnetic field; the tilt-compensated heading from magnetic north is in
// degrees.
#include "platform/sensors.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux/sysfs_root.h"

namespace tav::platform {

namespace fs = std::filesystem;

namespace {

constexpr double STANDARD_GRAVITY = 9.80665;  // m/s^2 per g
constexpr double MILLIGAUSS_PER_GAUSS = 1000.0;

std::optional<double> readDouble(const fs::path& p) {
  std::optional<std::string> line = readSysfsLine(p.string());
  if (!line || line->empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(line->c_str(), &end);
  if (end == line->c_str() || *end != 0) return std::nullopt;
  return v;
}

bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// One channel kind of a device ("accel", "magn", "rot"): the raw file of
// an axis and the scale and offset, per axis or shared.
struct Channel {
  fs::path raw;
  fs::path scale;   // empty: 1
  fs::path offset;  // empty: 0
};

std::optional<Channel> findChannel(const fs::path& dev, const std::string& type,
                                   const std::string& modifier) {
  std::string stem = "in_" + type + "_" + modifier;
  Channel c{dev / (stem + "_raw"), {}, {}};
  if (!fileExists(c.raw)) return std::nullopt;
  for (const std::string& s : {stem + "_scale", "in_" + type + "_scale"})
    if (fileExists(dev / s)) {
      c.scale = dev / s;
      break;
    }
  for (const std::string& s : {stem + "_offset", "in_" + type + "_offset"})
    if (fileExists(dev / s)) {
      c.offset = dev / s;
      break;
    }
  return c;
}

std::optional<double> readChannel(const Channel& c) {
  std::optional<double> raw = readDouble(c.raw);
  if (!raw) return std::nullopt;
  double scale = c.scale.empty() ? 1.0 : readDouble(c.scale).value_or(1.0);
  double offset = c.offset.empty() ? 0.0 : readDouble(c.offset).value_or(0.0);
  return (*raw + offset) * scale;
}

// IIO devices in their number order (iio:device2 before iio:device10).
std::vector<fs::path> iioDevices(const fs::path& bus) {
  std::vector<std::pair<long, fs::path>> found;
  std::error_code ec;
  for (fs::directory_iterator it(bus, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind("iio:device", 0) != 0) continue;
    found.emplace_back(std::strtol(name.c_str() + 10, nullptr, 10), it->path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace

struct SensorSession {
  SensorKind kind = SensorKind::MOTION;
  bool hasSensor = false;
  // x, y, z: acceleration or field strength; heading for orientation.
  std::optional<Channel> axis[3];
  std::optional<Channel> heading;
  double factor = 1.0;  // the subsystem's unit into the reported one
};

void sensorSessionClose(SensorSession* s) { delete s; }

SensorOpenStatus openSensorSession(SensorKind kind, SensorSessionPtr& session) {
  fs::path bus = fs::path(sysfsRoot()) / "bus" / "iio" / "devices";
  std::error_code ec;
  if (!fs::is_directory(bus, ec)) return SensorOpenStatus::UNAVAILABLE;

  SensorSessionPtr s(new SensorSession);
  s->kind = kind;
  const char* type = kind == SensorKind::MOTION ? "accel" : "magn";
  s->factor = kind == SensorKind::MOTION ? 1.0 / STANDARD_GRAVITY : MILLIGAUSS_PER_GAUSS;
  for (const fs::path& dev : iioDevices(bus)) {
    std::optional<Channel> axes[3] = {findChannel(dev, type, "x"), findChannel(dev, type, "y"),
                                      findChannel(dev, type, "z")};
    std::optional<Channel> heading;
    if (kind == SensorKind::ORIENTATION)
      heading = findChannel(dev, "rot", "from_north_magnetic_tilt_comp");
    bool usable = (axes[0] && axes[1] && axes[2]) || heading;
    if (!usable) continue;
    for (int i = 0; i < 3; ++i) s->axis[i] = axes[i];
    s->heading = heading;
    s->hasSensor = true;
    break;
  }
  session = std::move(s);
  return SensorOpenStatus::OPENED;
}

bool readSensorReport(SensorSession& s, SensorValues& values) {
  if (!s.hasSensor) return false;
  std::optional<double> read[3];
  for (int i = 0; i < 3; ++i)
    if (s.axis[i]) read[i] = readChannel(*s.axis[i]);
  std::optional<double> heading;
  if (s.heading) heading = readChannel(*s.heading);
  bool any = heading || read[0] || read[1] || read[2];
  if (!any) return false;  // the device went away: no report this cycle
  if (read[0]) values.x = *read[0] * s.factor;
  if (read[1]) values.y = *read[1] * s.factor;
  if (read[2]) values.z = *read[2] * s.factor;
  if (heading) values.heading = *heading;
  return true;
}

}  // namespace tav::platform
