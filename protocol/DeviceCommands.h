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
    std::string fhGPRSaddr;  // station address box
    std::string just1;       // channel 1 offset box
    std::string just2;       // channel 2 offset box
    int bt = -1;             // chosen position of the module baud-rate list, -1 none
    int Array_type_CH1 = -1; // chosen sensor type positions, -1 none
    int Array_type_CH2 = -1;
};

struct DeviceCommand {
    const char* button;                // window name of the button
    int cmdType;                       // CmdType set by the click (0 for writes)
    std::vector<const char*> blanks;   // controls blanked first (text " ", lists: none chosen)
};

// Outcome of building a request from the window's values.
struct BuiltRequest {
    std::optional<std::string> request;  // frame hex text without CRC, when one may be sent
    std::string message;                 // otherwise the text of the message box to show
    bool messageHasIcon = true;          // the baud-rate guard's box carries no icon
};

// Both command tables, reads first, in the order of the buttons above.
const std::vector<DeviceCommand>& DeviceCommandTable();
const DeviceCommand* FindDeviceCommand(const std::string& button);

// Builds the request of a button from the window's values (reads ignore them).
BuiltRequest BuildRequest(const DeviceCommand& command, const CommandInputs& inputs);

// Value encoders of the write buttons. Each gives the value bytes as "HH LL" (or "HH" for a
// position) or no value when the text cannot be sent; the reason goes to *reason.
std::optional<std::string> EncodeStationAddress(const std::string& text, std::string* reason);
std::optional<std::string> EncodeOffset(const std::string& text, std::string* reason);
std::string EncodePosition(int position);

// Reasons shown when a write is refused.
extern const char* const kNotANumberMessage;       // "请输入有效的数值!"
extern const char* const kOffsetOutOfRangeMessage; // "偏移值超出范围!"
extern const char* const kAddressOutOfRangeMessage;// "站地址超出范围!"
extern const char* const kChooseFirstMessage;      // "请先选择" + CR LF

// One change the window applies after a valid reply.
struct ControlUpdate {
    enum class Kind { Text, ListPosition };
    std::string control;  // window name of the box or list
    Kind kind;
    std::string text;     // for Text
    int position = -1;    // for ListPosition
    bool operator==(const ControlUpdate& o) const {
        return control == o.control && kind == o.kind && text == o.text && position == o.position;
    }
};

// Decodes a reply (its CRC already found right) by the layout of cmdType, in layout order.
// A decode whose bytes lie beyond the reply, or a position outside its list, gives no update.
std::vector<ControlUpdate> DecodeReply(int cmdType, const ByteArray& reply);

}  // namespace kx72
