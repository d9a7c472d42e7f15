// What an operator who may not open a device is told: its owner, group and mode, and advice
// that fits — the dialout group only for a device of that group, and a new login when the
// group was given but this session does not carry it yet.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "DeviceAccess.h"
#include "EnglishScope.h"

namespace kx72::test {
namespace {

// gid 20 is dialout; the user "tech" has its own primary group 1000.
const QByteArray kGroupFile =
    "root:x:0:\n"
    "# a comment\n"
    "dialout:x:20:alice,tech\n"
    "plugdev:x:46:tech\n"
    "tech:x:1000:\n";

// The three flags are what MembershipOf must report. As the cases show, listed also holds for a
// user whose primary group is the one asked about, while inSession depends on the gids the session
// already carries.
struct MembershipCase {
    const char* name;
    // Filled in the order user name, primary gid, gids carried by the login session.
    SessionView session;
    bool exists, listed, inSession;
};

class Membership : public ::testing::TestWithParam<MembershipCase> {};

// The group file is the same for each case, so only the session varies. MembershipOf has to turn
// the name "dialout" into gid 20 through that file before it can look for the gid in the session.
TEST_P(Membership, OfDialoutFromTheGroupFileAndTheSession) {
    const MembershipCase& c = GetParam();
    const GroupMembership m = MembershipOf("dialout", kGroupFile, c.session);
    EXPECT_EQ(m.exists, c.exists);
    EXPECT_EQ(m.listed, c.listed);
    EXPECT_EQ(m.inSession, c.inSession);
}

// PrimaryGroup is the least obvious row: the dialout line names only alice and tech, yet modem
// counts as listed because its primary gid 20 is dialout's own. In MemberNotYetInSession the file
// names tech, but the session has only 1000 and 46, so listed is true and inSession false.
INSTANTIATE_TEST_SUITE_P(
    Cases, Membership,
    ::testing::Values(
        MembershipCase{"MemberInSession", {"tech", 1000, {1000, 46, 20}}, true, true, true},
        // After usermod -aG dialout and no new login.
        MembershipCase{"MemberNotYetInSession", {"tech", 1000, {1000, 46}}, true, true, false},
        MembershipCase{"NotAMember", {"bob", 1001, {1001}}, true, false, false},
        // A name that merely starts like a member's is not one.
        MembershipCase{"PrefixOfAMember", {"tec", 1002, {1002}}, true, false, false},
        MembershipCase{"PrimaryGroup", {"modem", 20, {20}}, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no dialout line there is no gid to compare with the session, so all three answers must be
// false, even for a user who is a member in the larger group file.
TEST(Membership, OfAGroupTheFileLacks) {
    const GroupMembership m = MembershipOf("dialout", "root:x:0:\n", {"tech", 1000, {1000}});
    EXPECT_FALSE(m.exists);
    EXPECT_FALSE(m.listed);
    EXPECT_FALSE(m.inSession);
}

// The dialout member is filled in the order exists, listed, inSession. It describes the user's
// standing in dialout whatever group the device has, so a case can pair it with a device of
// another group.
struct NoteCase {
    const char* name;
    DeviceOwnership device;
    GroupMembership dialout;
    const char* note;
};

class Note : public ::testing::TestWithParam<NoteCase> {};

// The whole text is compared, so a change of wording, punctuation or mode format fails here. No
// EnglishScope is alive, so the expected texts are the Chinese source strings.
TEST_P(Note, NamesOwnerGroupAndModeAndAdvisesWhatHelps) {
    const NoteCase& c = GetParam();
    EXPECT_EQ(DeniedDeviceNote(c.device, c.dialout), QString::fromUtf8(c.note));
}

// The mode is an octal literal and the note must print it as octal with its leading zero. 0660
// gives the group read and write, so joining dialout would really open this device.
const DeviceOwnership kDialoutDevice{"/dev/ttyUSB0", true, "root", "dialout", 0660};
// 0600 gives the group nothing, so membership of any group cannot help here.
const DeviceOwnership kRootOnly{"/dev/ttyS0", true, "root", "root", 0600};

// The advice depends on device and membership together. For a dialout device, a user not listed is
// told to join, and one listed but not in the session is told to log in again; the remaining cases
// are sent to the administrator. With known false, as in NotLookedAt, the bracket with owner,
// group and mode is left out entirely.
INSTANTIATE_TEST_SUITE_P(
    Cases, Note,
    ::testing::Values(
        NoteCase{"DialoutNotAMember",
                 kDialoutDevice,
                 {true, false, false},
                 "无权限打开串口 /dev/ttyUSB0 (属主 root, 属组 dialout, 权限 0660): "
                 "请将用户加入 dialout 组后重新登录"},
        NoteCase{"DialoutMemberNotYetInSession",
                 kDialoutDevice,
                 {true, true, false},
                 "无权限打开串口 /dev/ttyUSB0 (属主 root, 属组 dialout, 权限 0660): "
                 "用户已在 dialout 组中, 但本次登录尚未生效: 请注销后重新登录"},
        // In the group and still refused: the group is no cure.
        NoteCase{"DialoutInSession",
                 {"/dev/ttyUSB0", true, "root", "dialout", 0600},
                 {true, true, true},
                 "无权限打开串口 /dev/ttyUSB0 (属主 root, 属组 dialout, 权限 0600): "
                 "请联系系统管理员开放该设备的读写权限"},
        // A device of root's alone: joining dialout would not help, so it is not advised.
        NoteCase{"RootOnly",
                 kRootOnly,
                 {true, false, false},
                 "无权限打开串口 /dev/ttyS0 (属主 root, 属组 root, 权限 0600): "
                 "请联系系统管理员开放该设备的读写权限"},
        NoteCase{"NotLookedAt",
                 {"/dev/ttyACM1", false, {}, {}, 0},
                 {true, false, false},
                 "无权限打开串口 /dev/ttyACM1: 请联系系统管理员开放该设备的读写权限"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scope object lives to the end of the test body, so the notes and the short failure texts
// below are all looked up in English.
TEST(NoteInEnglish, NamesOwnerGroupAndModeAndAdvisesWhatHelps) {
    EnglishScope english;
    // Stops at once if the translation did not load; otherwise each comparison below would fail on
    // Chinese text and hide the real cause.
    ASSERT_TRUE(english.loaded());
    const std::vector<NoteCase> cases = {
        {"DialoutNotAMember",
         kDialoutDevice,
         {true, false, false},
         "No permission to open port /dev/ttyUSB0 (owner root, group dialout, mode 0660): "
         "Add the user to the dialout group, then log in again"},
        {"DialoutMemberNotYetInSession",
         kDialoutDevice,
         {true, true, false},
         "No permission to open port /dev/ttyUSB0 (owner root, group dialout, mode 0660): "
         "The user is in the dialout group, but not yet in this login: log out and log in again"},
        {"RootOnly",
         kRootOnly,
         {true, false, false},
         "No permission to open port /dev/ttyS0 (owner root, group root, mode 0600): "
         "Ask the system administrator for read and write access to the device"},
        {"NotLookedAt",
         {"/dev/ttyACM1", false, {}, {}, 0},
         {true, false, false},
         "No permission to open port /dev/ttyACM1: "
         "Ask the system administrator for read and write access to the device"},
        // A name that looks like a placeholder is shown as it is, not filled in.
        {"PlaceholderInTheName",
         {"/dev/tty%2", true, "%3", "dialout", 0660},
         {true, false, false},
         "No permission to open port /dev/tty%2 (owner %3, group dialout, mode 0660): "
         "Add the user to the dialout group, then log in again"},
    };
    // The case name is printed on failure, since one loop runs all the cases inside a single test.
    for (const NoteCase& c : cases)
        EXPECT_EQ(DeniedDeviceNote(c.device, c.dialout), QString::fromUtf8(c.note)) << c.name;

    using F = SerialLibrary::OpenFailure;
    EXPECT_EQ(OpenFailureText(F::Missing), "no such device");
    EXPECT_EQ(OpenFailureText(F::Busy), "device busy");
    EXPECT_EQ(OpenFailureText(F::NoPermission), "permission denied");
    // No failure gives an empty text, not a word for success.
    EXPECT_EQ(OpenFailureText(F::None), "");
}

TEST(NoteInEnglish, TheSourceTextsComeBackWhenEnglishEnds) {
    {
        // The inner block ends the scope before the checks below. The assertions inside prove that
        // English was really active, so the later Chinese texts show a return and not a switch
        // that never happened.
        EnglishScope english;
        ASSERT_TRUE(english.loaded());
        ASSERT_EQ(OpenFailureText(SerialLibrary::OpenFailure::Busy), "device busy");
    }
    EXPECT_EQ(OpenFailureText(SerialLibrary::OpenFailure::Missing), QStringLiteral("设备不存在"));
    EXPECT_EQ(OpenFailureText(SerialLibrary::OpenFailure::Busy), QStringLiteral("设备被占用"));
    EXPECT_EQ(OpenFailureText(SerialLibrary::OpenFailure::NoPermission),
              QStringLiteral("无访问权限"));
    // The path holds %2 and the owner is %3. If the values were put in by chained QString::arg
    // calls, a later call would replace the marker that an earlier value brought in; the note must
    // show both unchanged.
    EXPECT_EQ(DeniedDeviceNote({"/dev/tty%2", true, "%3", "dialout", 0660}, {true, false, false}),
              QStringLiteral("无权限打开串口 /dev/tty%2 (属主 %3, 属组 dialout, 权限 0660): "
                             "请将用户加入 dialout 组后重新登录"));
}

// An ordinary file in a temporary directory stands in for the device node, so the test needs
// neither hardware nor special rights.
TEST(LookAtDevice, ReadsTheModeOfARealNodeAndKnowsAMissingOne) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/ttyUSB0";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Sets the mode explicitly, so the umask of whoever runs the test does not matter: owner read
    // 0400, owner write 0200 and group read 0040 add up to the 0640 expected below.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup));
    const DeviceOwnership seen = LookAtDevice(path);
    EXPECT_TRUE(seen.known);
    EXPECT_EQ(seen.mode, 0640u);
    // The names depend on the account that runs the test, so only their presence is checked.
    EXPECT_FALSE(seen.owner.isEmpty());
    EXPECT_FALSE(seen.group.isEmpty());
    EXPECT_FALSE(LookAtDevice(dir.path() + "/gone").known);
}

}  // namespace
}  // namespace kx72::test
