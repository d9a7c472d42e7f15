#include "DeviceCommands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "Registers.h"
#include "Texts.h"

namespace kx72 {

// The source texts; what a request or reply carries is their translation (Shown below).
const char* const kNotANumberMessage = QT_TRANSLATE_NOOP("DeviceCommands", "请输入有效的数值!");
const char* const kOffsetOutOfRangeMessage = QT_TRANSLATE_NOOP("DeviceCommands", "偏移值超出范围!");
const char* const kAddressOutOfRangeMessage =
    QT_TRANSLATE_NOOP("DeviceCommands", "站地址超出范围!");
const char* const kChooseFirstMessage = QT_TRANSLATE_NOOP("DeviceCommands", "请先选择\r\n");
const char* const kBaud56000Question = QT_TRANSLATE_NOOP(
    "DeviceCommands",
    "模块设为56000波特率后, 本软件既不能以此速率打开串口, 也不能查找到该模块。\r\n"
    "确定要把模块的波特率设为56000吗?");

namespace {

const char* const kErrorReading = QT_TRANSLATE_NOOP("DeviceCommands", "错误");

// One of the texts above in the program's language.
std::string Shown(const char* text) {
    return TrText("DeviceCommands", text);
}
// The module reports a broken sensor as this register value.
constexpr float kSensorErrorValue = -2048.0f;

using V = RequestValue;

// Request texts as the window sends them, without the CRC, to slave 0; register numbers
// and counts high byte first.
std::string Word(std::uint16_t word) {
    return TwoDigitForm(word >> 8) + " " + TwoDigitForm(word & 0xFF);
}
std::string Read(std::uint16_t first, std::uint16_t count) {
    return "00 03 " + Word(first) + " " + Word(count);
}
// A write's head: the values follow it, a word each.
std::string WriteOne(std::uint16_t reg) {
    return "00 06 " + Word(reg) + " ";
}
std::string WriteMany(std::uint16_t first, std::uint16_t count) {
    return "00 10 " + Word(first) + " " + Word(count) + " " + TwoDigitForm(2 * count) + " ";
}

const std::vector<DeviceCommand>& Table() {
    namespace R = Register;
    // Reads carry their whole request; writes a head followed by their values.
    static const std::vector<DeviceCommand> table = {
        {"Command8", 2, {"CH1"}, Read(R::Channel1Temperature, 1), {}},
        {"Command9", 3, {"CH2"}, Read(R::Channel2Temperature, 1), {}},
        {"Command12", 6, {"CH1", "CH2"}, Read(R::Channel1Temperature, 2), {}},
        {"Command25", 8, {}, Read(R::ModuleTemperature, 1), {}},
        {"Command20", 9, {"fhGPRSaddr"}, Read(R::StationAddress, 1), {}},
        {"Command7", 10, {}, Read(R::BaudCode, 1), {}},
        {"Command2", 31, {"just1"}, Read(R::Channel1Offset, 1), {}},
        {"Command14", 32, {"just2"}, Read(R::Channel2Offset, 1), {}},
        {"Command22", 35, {"just1", "just2"}, Read(R::Channel1Offset, 2), {}},
        {"Command27", 20, {"Array_type_CH1"}, Read(R::Channel1SensorType, 1), {}},
        {"Command40", 21, {"Array_type_CH2"}, Read(R::Channel2SensorType, 1), {}},
        {"Command11", 28, {"Array_type_CH1", "Array_type_CH2"}, Read(R::Channel1SensorType, 2), {}},

        {"Command21", CmdTypes::Write, {}, WriteOne(R::StationAddress), {V::StationAddress}},
        {"Command6", CmdTypes::Write, {}, WriteOne(R::BaudCode), {V::BaudPosition}},
        {"Command3", CmdTypes::Write, {}, WriteOne(R::Channel1Offset), {V::Offset1}},
        {"Command13", CmdTypes::Write, {}, WriteOne(R::Channel2Offset), {V::Offset2}},
        {"Command19",
         CmdTypes::Write,
         {},
         WriteMany(R::Channel1Offset, 2),
         {V::Offset1, V::Offset2}},
        {"Command26", CmdTypes::Write, {}, WriteOne(R::Channel1SensorType), {V::SensorType1}},
        {"Command41", CmdTypes::Write, {}, WriteOne(R::Channel2SensorType), {V::SensorType2}},
        {"Command15",
         CmdTypes::Write,
         {},
         WriteMany(R::Channel1SensorType, 2),
         {V::SensorType1, V::SensorType2}},
    };
    return table;
}

const std::map<int, std::vector<ReplyStep>>& Layouts() {
    using R = ReplyRule;
    static const std::map<int, std::vector<ReplyStep>> layouts = {
        {2, {{3, 4, R::Temperature, "CH1", 0}}},
        {3, {{3, 4, R::Temperature, "CH2", 0}}},
        {6, {{3, 4, R::Temperature, "CH1", 0}, {5, 6, R::Temperature, "CH2", 0}}},
        {8, {{3, 4, R::Temperature, "NtcTemp", 0}}},
        {9, {{3, 4, R::Address, "fhGPRSaddr", 0}}},
        // The module keeps its baud-rate code in the low byte only.
        {10, {{-1, 4, R::ListPosition, "bt", kBaudListSize}}},
        {20, {{3, 4, R::ListPosition, "Array_type_CH1", kSensorTypeListSize}}},
        {21, {{3, 4, R::ListPosition, "Array_type_CH2", kSensorTypeListSize}}},
        {28,
         {{-1, 4, R::ListPosition, "Array_type_CH1", kSensorTypeListSize},
          {-1, 6, R::ListPosition, "Array_type_CH2", kSensorTypeListSize}}},
        {31, {{3, 4, R::Offset, "just1", 0}}},
        {32, {{3, 4, R::Offset, "just2", 0}}},
        {35, {{3, 4, R::Offset, "just1", 0}, {5, 6, R::Offset, "just2", 0}}},
    };
    return layouts;
}

// A list position goes out only when an entry is chosen: with none, the module would get FF,
// which it refuses, or, for a list of two, a value it does not know. It is the low byte of
// its register's word.
std::optional<std::string> EncodeChosenPosition(int position, std::string* reason) {
    if (position < 0) {
        if (reason)
            *reason = Shown(kChooseFirstMessage);
        return std::nullopt;
    }
    return "00 " + EncodePosition(position);
}

bool IsChoice(RequestValue value) {
    return value == V::BaudPosition || value == V::SensorType1 || value == V::SensorType2;
}

std::optional<std::string> EncodeValue(RequestValue value, const CommandInputs& inputs,
                                       std::string* reason) {
    switch (value) {
        case V::StationAddress:
            return EncodeStationAddress(inputs.fhGPRSaddr, reason);
        case V::Offset1:
            return EncodeOffset(inputs.just1, reason);
        case V::Offset2:
            return EncodeOffset(inputs.just2, reason);
        case V::BaudPosition:
            return EncodeChosenPosition(inputs.bt, reason);
        case V::SensorType1:
            return EncodeChosenPosition(inputs.Array_type_CH1, reason);
        case V::SensorType2:
            return EncodeChosenPosition(inputs.Array_type_CH2, reason);
    }
    if (reason)
        *reason = Shown(kNotANumberMessage);
    return std::nullopt;
}

std::optional<ControlUpdate> DecodeStep(const ReplyStep& step, const ByteArray& reply) {
    const auto within = [&reply](int position) {
        return position >= 0 && static_cast<std::size_t>(position) < reply.size();
    };
    if (!within(step.lowByte) || (step.highByte >= 0 && !within(step.highByte))) {
        return std::nullopt;
    }
    const std::uint8_t high = step.highByte >= 0 ? reply[step.highByte] : 0;
    const std::uint8_t low = reply[step.lowByte];

    ControlUpdate update{step.control, ControlUpdate::Kind::Text, "", -1};
    switch (step.rule) {
        case ReplyRule::Temperature:
        case ReplyRule::Offset: {
            float value = 0.0f;
            byte_to_Integer(value, high, low);
            update.text = (step.rule == ReplyRule::Temperature && value == kSensorErrorValue)
                              ? Shown(kErrorReading)
                              : ReadingText(value);
            return update;
        }
        case ReplyRule::Address:
            update.text = std::to_string(high * 256 + low);
            return update;
        case ReplyRule::ListPosition: {
            const int position = high * 256 + low;
            if (position >= step.listSize)
                return std::nullopt;
            update.kind = ControlUpdate::Kind::ListPosition;
            update.position = position;
            return update;
        }
    }
    return std::nullopt;
}

}  // namespace

const std::vector<DeviceCommand>& DeviceCommandTable() {
    return Table();
}

const DeviceCommand* FindDeviceCommand(const std::string& button) {
    for (const DeviceCommand& command : Table()) {
        if (button == command.button)
            return &command;
    }
    return nullptr;
}

BuiltRequest BuildRequest(const DeviceCommand& command, const CommandInputs& inputs) {
    BuiltRequest built;
    std::string request = command.requestTemplate;
    for (std::size_t i = 0; i < command.values.size(); ++i) {
        std::string reason;
        const auto bytes = EncodeValue(command.values[i], inputs, &reason);
        if (!bytes) {
            built.message = reason;
            // The "choose first" box carries no icon.
            built.messageHasIcon = !IsChoice(command.values[i]);
            return built;
        }
        if (i > 0)
            request += ' ';
        request += *bytes;
    }
    built.request = std::move(request);
    if (std::find(command.values.begin(), command.values.end(), V::BaudPosition) !=
            command.values.end() &&
        inputs.bt == kBaudPosition56000)
        built.question = Shown(kBaud56000Question);
    return built;
}

std::optional<std::string> EncodeStationAddress(const std::string& text, std::string* reason) {
    const auto whole = RoundDecimal(text, 0);
    if (!whole) {
        if (reason)
            *reason = Shown(kNotANumberMessage);
        return std::nullopt;
    }
    // The register holds 16 bits: anything else would reach the module wrapped around. The
    // window sends any such address, as the old tool did, where the commissioning work keeps
    // to the Modbus addresses kMinStationAddress..kMaxStationAddress.
    if (*whole < 0 || *whole > 65535) {
        if (reason)
            *reason = Shown(kAddressOutOfRangeMessage);
        return std::nullopt;
    }
    const auto n = static_cast<std::int32_t>(*whole);
    return TwoDigitForm(n / 256) + " " + TwoDigitForm(n % 256);
}

std::optional<std::string> EncodeOffset(const std::string& text, std::string* reason) {
    // The register holds tenths of a degree.
    const auto tenths = RoundDecimal(text, 1);
    if (!tenths) {
        if (reason)
            *reason = Shown(kNotANumberMessage);
        return std::nullopt;
    }
    // Any signed 16-bit offset goes out, as the old tool sent it: wider on purpose than the
    // kMinOffsetTenths..kMaxOffsetTenths the module's boxes advertise and the commissioning
    // work keeps to.
    if (*tenths < std::numeric_limits<std::int16_t>::min() ||
        *tenths > std::numeric_limits<std::int16_t>::max()) {
        if (reason)
            *reason = Shown(kOffsetOutOfRangeMessage);
        return std::nullopt;
    }
    const auto word = static_cast<std::uint16_t>(static_cast<std::int32_t>(*tenths));
    return TwoDigitForm(word >> 8) + " " + TwoDigitForm(word & 0xFF);
}

std::string EncodePosition(int position) {
    return TwoDigitForm(position);
}

const std::vector<ReplyStep>& ReplyLayout(int cmdType) {
    static const std::vector<ReplyStep> none;
    const auto& layouts = Layouts();
    const auto found = layouts.find(cmdType);
    return found == layouts.end() ? none : found->second;
}

std::vector<ControlUpdate> DecodeReply(int cmdType, const ByteArray& reply) {
    std::vector<ControlUpdate> updates;
    for (const ReplyStep& step : ReplyLayout(cmdType)) {
        if (auto update = DecodeStep(step, reply))
            updates.push_back(std::move(*update));
    }
    return updates;
}

}  // namespace kx72
