/*
 * Works out why this user may not open a serial device and words the advice for the operator.
 * LookAtDevice reads the node's owner, group and mode, and MembershipOf compares the group file
 * with the groups the running session carries. Both results are plain values handed to
 * AccessAdvice and DeniedDeviceNote, which ask the system nothing themselves. Outside Unix the
 * device stays unknown, which leads to the general advice.
 */
#include "DeviceAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kx72 {

namespace {
const QString kDialout = QStringLiteral("dialout");
}  // namespace

DeviceOwnership LookAtDevice(const QString& device) {
    DeviceOwnership out;
    out.device = device;
#ifdef Q_OS_UNIX
    // stat follows symbolic links, so a linked name reports the node behind it.
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return out;
    out.known = true;
    // Drops the file type bits: 020660 becomes 0660.
    out.mode = static_cast<unsigned>(st.st_mode) & 07777u;
    // The entry lies in storage that a later lookup may overwrite, so the name is copied out at
    // once.
    const passwd* pw = ::getpwuid(st.st_uid);
    out.owner = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    out.group = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
#endif
    return out;
}

SessionView CurrentSession() {
    SessionView view;
#ifdef Q_OS_UNIX
    // The effective user is the one whose rights count when a device is opened.
    const passwd* pw = ::getpwuid(::geteuid());
    if (pw) {
        view.user = QString::fromLocal8Bit(pw->pw_name);
        view.primaryGid = static_cast<unsigned>(pw->pw_gid);
    }
    // With a size of 0 getgroups only returns the count, which sizes the buffer for the second
    // call. If that one fails, got is -1 and the loop does not run.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> gids(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, gids.data());
        for (int i = 0; i < got; ++i)
            view.sessionGids.push_back(static_cast<unsigned>(gids[static_cast<std::size_t>(i)]));
    }
    // The system may leave the effective group out of getgroups. A duplicate does no harm, since
    // the list is only searched.
    view.sessionGids.push_back(static_cast<unsigned>(::getegid()));
#endif
    return view;
}

GroupMembership MembershipOf(const QString& group, const QByteArray& groupFile,
                             const SessionView& session) {
    GroupMembership out;
    // name:password:gid:member,member,...
    for (const QByteArray& raw : groupFile.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(':'));
        // In dialout:x:20:user1,user2 the gid is field 2 and the members are field 3, which may be
        // absent.
        if (fields.size() < 3 || fields[0] != group)
            continue;
        bool ok = false;
        const unsigned gid = fields[2].toUInt(&ok);
        if (!ok)
            continue;
        out.exists = true;
        const QStringList members = fields.size() > 3
                                        ? fields[3].split(QLatin1Char(','), Qt::SkipEmptyParts)
                                        : QStringList();
        // A user's primary group comes from the password entry and usually does not name the user
        // in its member list, so both are checked.
        out.listed = (!session.user.isEmpty() && members.contains(session.user)) ||
                     session.primaryGid == gid;
        out.inSession = std::find(session.sessionGids.begin(), session.sessionGids.end(), gid) !=
                        session.sessionGids.end();
        break;
    }
    return out;
}

GroupMembership MembershipOf(const QString& group) {
    QFile file(QStringLiteral("/etc/group"));
    // An unreadable file counts as empty, which leaves all three flags false.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return MembershipOf(group, text, CurrentSession());
}

QString AccessAdvice(const DeviceOwnership& device, const GroupMembership& dialout) {
    if (device.known && device.group == kDialout) {
        // Membership in the file is tested first: logging in again helps only a user who is
        // already listed there.
        if (!dialout.listed)
            return QCoreApplication::translate("DeviceAccess", "请将用户加入 dialout 组后重新登录");
        if (!dialout.inSession)
            return QCoreApplication::translate(
                "DeviceAccess", "用户已在 dialout 组中, 但本次登录尚未生效: 请注销后重新登录");
    }
    // The device is not the dialout group's, or the group does not help: joining it is no cure.
    return QCoreApplication::translate("DeviceAccess", "请联系系统管理员开放该设备的读写权限");
}

QString DeniedDeviceNote(const DeviceOwnership& device, const GroupMembership& dialout) {
    const QString advice = AccessAdvice(device, dialout);
    if (!device.known)
        return QCoreApplication::translate("DeviceAccess", "无权限打开串口 %1: %2")
            .arg(device.device, advice);
    // Octal, padded to four digits: mode 0660 is shown as 0660, not 660.
    const QString mode = QStringLiteral("%1").arg(device.mode, 4, 8, QLatin1Char('0'));
    return QCoreApplication::translate("DeviceAccess",
                                       "无权限打开串口 %1 (属主 %2, 属组 %3, 权限 %4): %5")
        .arg(device.device, device.owner, device.group, mode, advice);
}

QString OpenFailureText(SerialLibrary::OpenFailure kind) {
    switch (kind) {
        case SerialLibrary::OpenFailure::Missing:
            return QCoreApplication::translate("DeviceAccess", "设备不存在");
        case SerialLibrary::OpenFailure::Busy:
            return QCoreApplication::translate("DeviceAccess", "设备被占用");
        case SerialLibrary::OpenFailure::NoPermission:
            return QCoreApplication::translate("DeviceAccess", "无访问权限");
        default:
            return {};
    }
}

}  // namespace kx72
