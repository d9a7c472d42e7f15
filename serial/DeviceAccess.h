#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "SerialLibrary.h"

namespace kx72 {

// Who may open a serial device, and what to tell an operator who may not. After usermod the
// new group only counts from the next login, which is the commonest reason for a refusal.

struct DeviceOwnership {
    QString device;
    bool known = false;  // false when the node could not be looked at
    QString owner;       // user name, or the number when it has none
    QString group;       // group name, or the number when it has none
    unsigned mode = 0;   // permission bits (07777)
};

// The user this program runs as, and the groups of its session.
struct SessionView {
    QString user;
    unsigned primaryGid = 0;
    std::vector<unsigned> sessionGids;  // supplementary and effective groups
};

struct GroupMembership {
    bool exists = false;     // the group is in the group file
    bool listed = false;     // the user belongs to it there (member list or primary group)
    bool inSession = false;  // the running session carries it
};

DeviceOwnership LookAtDevice(const QString& device);
SessionView CurrentSession();
// groupFile: the text of /etc/group.
GroupMembership MembershipOf(const QString& group, const QByteArray& groupFile,
                             const SessionView& session);
GroupMembership MembershipOf(const QString& group);  // from /etc/group and this session

// What the operator can do about a device this user may not open: the advice, and the
// monitor line that names the device with its owner, group and mode.
QString AccessAdvice(const DeviceOwnership& device, const GroupMembership& dialout);
QString DeniedDeviceNote(const DeviceOwnership& device, const GroupMembership& dialout);

// What an open's failure was, in the operator's words: 设备不存在, 设备被占用 or 无访问权限;
// "" for another reason or none, which the caller tells in its own way.
QString OpenFailureText(SerialLibrary::OpenFailure kind);

}  // namespace kx72
