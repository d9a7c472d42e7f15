#pragma once
// The module's registers and the frames that read and write them, for code that works with
// registers rather than with the window's buttons.

#include <cstdint>
#include <optional>
#include <vector>

#include "FrameCodec.h"

namespace kx72 {

namespace Register {
constexpr std::uint16_t StationAddress = 1;
constexpr std::uint16_t BaudCode = 3;
constexpr std::uint16_t ModuleTemperature = 5;
constexpr std::uint16_t Channel1Temperature = 40;
constexpr std::uint16_t Channel2Temperature = 41;
constexpr std::uint16_t Channel1Offset = 500;
constexpr std::uint16_t Channel2Offset = 501;
constexpr std::uint16_t Channel1SensorType = 600;
constexpr std::uint16_t Channel2SensorType = 601;
}  // namespace Register

// The module reports a broken sensor as this reading (tenths of a degree).
constexpr std::int16_t kSensorFaultTenths = -2048;
// The offsets the module's boxes advertise, in tenths.
constexpr int kMinOffsetTenths = -128;
constexpr int kMaxOffsetTenths = 127;
// The station addresses of a Modbus slave.
constexpr int kMinStationAddress = 1;
constexpr int kMaxStationAddress = 247;

// The rates behind the module's baud-rate codes: the code is the position in this list.
const std::vector<std::int32_t>& ModuleBaudRates();
// Code of a rate, none for a rate the module does not have.
std::optional<std::uint16_t> ModuleBaudCode(std::int32_t rate);
// The rate of a code, 0 for a code outside the list.
std::int32_t ModuleBaudRate(std::uint16_t code);

// Frames with their CRC, to slave 0.
ByteArray ReadRegistersFrame(std::uint16_t first, std::uint16_t count);
ByteArray WriteRegisterFrame(std::uint16_t reg, std::uint16_t value);
ByteArray WriteRegistersFrame(std::uint16_t first, const std::vector<std::uint16_t>& values);

// The register values of an answer to a read (its layout checked before), high byte first.
std::vector<std::uint16_t> RegisterValues(const ByteArray& readAnswer);

}  // namespace kx72
