#pragma once
// The tool's knowledge of the module: one row per device command button, the request each
// sends, the request kind (CmdType) it leaves, and the reply layouts by CmdType. The window
// only applies what these functions return, so all of it is testable without widgets.

#include <optional>
#include <string>
#include <vector>

#include "FrameCodec.h"

namespace kx72 {

// Request kinds; -1 while a search runs, 0 after a write.
namespace CmdTypes {
constexpr int Search = -1;
constexpr int Write = 0;
}  // namespace CmdTypes

// The window's values a write button reads at its click.
struct CommandInputs {
    std::string fhGPRSaddr;   // station address box
    std::string just1;        // channel 1 offset box
    std::string just2;        // channel 2 offset box
    int bt = -1;              // chosen position of the module baud-rate list, -1 none
    int Array_type_CH1 = -1;  // chosen sensor type positions, -1 none
    int Array_type_CH2 = -1;
};

// Entries of the module baud-rate list bt and of the two sensor-type lists.
constexpr int kBaudListSize = 12;
constexpr int kSensorTypeListSize = 2;

// A value a write button puts after its request template, taken from the window at the click.
enum class RequestValue {
    StationAddress,  // fhGPRSaddr as "HH LL"
    Offset1,         // just1 as "HH LL"
    Offset2,         // just2 as "HH LL"
    BaudPosition,    // bt as "00 HH"; no position chosen refuses the request
    SensorType1,     // Array_type_CH1 as "00 HH"; no entry chosen refuses the request
    SensorType2,     // Array_type_CH2 as "HH"; likewise
};

// Position of "56000" in bt: a module set to it cannot be opened or found by this tool.
constexpr int kBaudPosition56000 = 9;

struct DeviceCommand {
    const char* button;                // window name of the button
    int cmdType;                       // CmdType set by the click (0 for writes)
    std::vector<const char*> blanks;   // controls blanked first (text " ", lists: none chosen)
    std::string requestTemplate;       // a read's whole request; a write's fixed head
    std::vector<RequestValue> values;  // a write's values after the head, a word each, in order
};

// Outcome of building a request from the window's values.
struct BuiltRequest {
    std::optional<std::string> request;  // frame hex text without CRC, when one may be sent
    std::string message;                 // otherwise the text of the message box to show
    bool messageHasIcon = true;          // the "choose first" box carries no icon
    // When not empty, ask this first and send only on "是".
    std::string question;
};

// Both command tables, reads first, in the order of the buttons above.
const std::vector<DeviceCommand>& DeviceCommandTable();
const DeviceCommand* FindDeviceCommand(const std::string& button);

// Builds the request of a button from the window's values (reads ignore them). When no
// request comes back the click is refused: show the message and leave CmdType as it was.
BuiltRequest BuildRequest(const DeviceCommand& command, const CommandInputs& inputs);

// Value encoders of the write buttons. Each gives the value bytes as "HH LL" (or "HH" for a
// position) or no value when the text cannot be sent; the reason goes to *reason.
std::optional<std::string> EncodeStationAddress(const std::string& text, std::string* reason);
std::optional<std::string> EncodeOffset(const std::string& text, std::string* reason);
std::string EncodePosition(int position);

// Reasons shown when a write is refused, as written in the source: the reason and question
// a request carries are these in the program's language.
extern const char* const kNotANumberMessage;         // "请输入有效的数值!"
extern const char* const kOffsetOutOfRangeMessage;   // "偏移值超出范围!"
extern const char* const kAddressOutOfRangeMessage;  // "站地址超出范围!"
extern const char* const kChooseFirstMessage;        // "请先选择" + CR LF
extern const char* const kBaud56000Question;         // asked before 56000 is written

// One change the window applies after a valid reply.
struct ControlUpdate {
    enum class Kind { Text, ListPosition };
    std::string control;  // window name of the box or list
    Kind kind;
    std::string text;   // for Text
    int position = -1;  // for ListPosition
    bool operator==(const ControlUpdate& o) const {
        return control == o.control && kind == o.kind && text == o.text && position == o.position;
    }
};

// How one pair (or one byte) of a reply is turned into an update.
enum class ReplyRule {
    Temperature,   // signed 16-bit; -2048 shows "错误", else the reading text
    Offset,        // signed 16-bit, always the reading text
    Address,       // unsigned 16-bit as decimal text
    ListPosition,  // chosen position of a list, applied only inside the list
};

struct ReplyStep {
    int highByte;  // reply position of the high byte, -1 when the low byte stands alone
    int lowByte;   // reply position of the low byte
    ReplyRule rule;
    const char* control;  // window name of the box or list it fills
    int listSize;         // ListPosition only: entries of the list
};

// Steps of the reply layout of a request kind, in order; empty for 0, -1 and unknown kinds.
const std::vector<ReplyStep>& ReplyLayout(int cmdType);

// Decodes a reply (its CRC already found right) by the layout of cmdType, in layout order.
// A decode whose bytes lie beyond the reply, or a position outside its list, gives no update
// (the control keeps what the button left), and the next step still runs.
std::vector<ControlUpdate> DecodeReply(int cmdType, const ByteArray& reply);

}  // namespace kx72
