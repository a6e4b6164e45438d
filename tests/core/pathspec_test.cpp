// Splitting path specs and selecting drives with /d:.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "testmsg.h"
#include "walk/pathspec.h"

namespace {

void setUp()
{
    fake::reset();
    resetPathSpec();
    fake::setDrives("BCDEF");
    fake::setCurrent('C', "\\OLD");
    fake::setCurrent('D', "\\HOME");
    recordHome();
}

std::string marks()
{
    std::string s;
    for (int i = 0; i < DRIVES; i++) s += pathSpec.driveMask[i] == '1' ? char('A' + i) : '.';
    return s;
}

struct SpecCase {
    const char* spec;
    const char* rewritten;
    const char* start;
    const char* pattern;
    const char* drives;  // marked drive letters
    int16_t charClass;
    const char* classChars;
    int16_t classPos;
};

class Specs : public ::testing::TestWithParam<SpecCase> {};

TEST_P(Specs, ParsePathSpec_SplitsDriveDirectoryPatternAndClass)
{
    const SpecCase& c = GetParam();
    setUp();
    char spec[128];
    std::strcpy(spec, c.spec);
    parsePathSpec(spec);
    EXPECT_STREQ(spec, c.rewritten);
    EXPECT_STREQ(pathSpec.startDir, c.start);
    EXPECT_STREQ(pathSpec.filePattern, c.pattern);
    std::string marked;
    for (int i = 0; i < DRIVES; i++)
        if (pathSpec.driveMask[i] == '1') marked += char('A' + i);
    EXPECT_EQ(marked, c.drives);
    EXPECT_EQ(pathSpec.charClass, c.charClass);
    if (c.charClass) {
        EXPECT_EQ(std::string(pathSpec.classChars, 2), c.classChars);
        EXPECT_EQ(pathSpec.classPos, c.classPos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PathSpec, Specs,
    ::testing::Values(
        SpecCase{"C:\\TEXT\\*.BAK", "\\TEXT\\*.BAK", "\\TEXT", "*.BAK", "C", 0, "", 0},
        SpecCase{"C:\\", "\\", "\\", "", "C", 0, "", 0},
        SpecCase{"C:\\TEXT\\", "\\TEXT\\", "\\TEXT", "", "C", 0, "", 0},
        SpecCase{"e:\\Text\\a*.doc", "\\Text\\a*.doc", "\\Text", "a*.doc", "E", 0, "", 0},
        SpecCase{"C:*.TXT", "*.TXT", "\\OLD", "*.TXT", "C", 0, "", 0},
        SpecCase{"c:OLD\\*.TMP", "OLD\\*.TMP", "OLD", "*.TMP", "C", 0, "", 0},
        SpecCase{"D:*.TMP\n", "*.TMP\n", "\\HOME", "*.TMP", "D", 0, "", 0},
        SpecCase{"E:", "", "\\", "", "E", 0, "", 0},
        SpecCase{"TEXT\\*.DOC", "TEXT\\*.DOC", "TEXT", "*.DOC", "D", 0, "", 0},
        SpecCase{"\\*.*\n", "\\*.*\n", "\\", "*.*", "D", 0, "", 0},
        SpecCase{"*.*\n", "*.*\n", "D:\\HOME", "*.*", "D", 0, "", 0},
        SpecCase{"C:\\TEXT\\le[ab]*.doc", "\\TEXT\\le[ab]*.doc", "\\TEXT", "LE?*.DOC", "C", 1, "AB", 2},
        SpecCase{"C:\\[A]X.TXT", "\\[A]X.TXT", "\\", "?X.TXT", "C", 1, "A]", 0},
        SpecCase{"C:\\*[ABC].TXT", "\\*[ABC].TXT", "\\", "*?.TXT", "C", 1, "AB", 1},
        SpecCase{"C:\\A[B.TXT", "\\A[B.TXT", "\\", "A[B.TXT", "C", 0, "", 0},
        SpecCase{"*[XY].TXT", "*[XY].TXT", "D:\\HOME", "*?.TXT", "D", 1, "XY", 1}));

// A drive is named only by a letter and a colon at the start: a spec with a
// colon anywhere else is refused and marks no drive ("del C:\X" is no spec
// of drive D:).
class RefusedSpecs : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedSpecs, ParsePathSpec_RefusesAColonAnywhereElse)
{
    setUp();
    char spec[128];
    std::strcpy(spec, GetParam());
    EXPECT_EQ(parsePathSpec(spec), 0) << GetParam();
    EXPECT_EQ(marks(), "..........................") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(PathSpec, RefusedSpecs,
                         ::testing::Values("1:\\X\\*.*", "del C:\\WORK\\A.TXT\n", "\\X\\A:B.TXT",
                                           "C:\\X\\A:B", "C::\\X", ":\\X", "CD:\\X"));

// The delete-all question and the walk resolve a start directory alike:
// relative to the drive's directory as the run first found it.
struct ResolveCase {
    const char* spec;
    int16_t drive;
    const char* resolved;
};

class Resolved : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolved, ResolvedStartDir_NamesTheDirectoryTheWalkEnters)
{
    setUp();
    fake::addDir("C:\\OLD\\SUB");
    char spec[128];
    std::strcpy(spec, GetParam().spec);
    ASSERT_EQ(parsePathSpec(spec), 1);
    char out[DOS_PATH_SIZE];
    resolvedStartDir(GetParam().drive, out, (int16_t)sizeof out);
    EXPECT_STREQ(out, GetParam().resolved) << GetParam().spec;
    ASSERT_EQ(setDrive(int16_t(GetParam().drive + 1)), 0);
    EXPECT_EQ(enterStartDir(GetParam().drive), 0);
    char entered[DOS_PATH_SIZE];
    currentDir(entered);
    EXPECT_STREQ(entered, GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(
    PathSpec, Resolved,
    ::testing::Values(ResolveCase{"C:\\OLD\\*.*", 2, "C:\\OLD"},
                      ResolveCase{"C:SUB\\*.*", 2, "C:\\OLD\\SUB"},
                      ResolveCase{"C:*.*", 2, "C:\\OLD"},
                      ResolveCase{"C:.\\SUB\\..\\*.*", 2, "C:\\OLD"},
                      ResolveCase{"*.*", 3, "D:\\HOME"},
                      ResolveCase{"D:..\\*.*", 3, "D:\\"}));

struct DriveCase {
    const char* sw;
    const char* marks;   // A..Z, '.' unmarked; the spec marked C: first
    int16_t firstDrive;
};

class DriveSwitches : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveSwitches, ParseDriveSwitch_LettersRangesAndProbe)
{
    setUp();
    char spec[] = "C:\\*.*";
    parsePathSpec(spec);
    parseDriveSwitch(GetParam().sw);
    EXPECT_EQ(marks(), GetParam().marks) << GetParam().sw;
    EXPECT_EQ(settings.firstDrive, GetParam().firstDrive) << GetParam().sw;
    EXPECT_EQ(fake::current(), 'D') << "the probe leaves the current drive";
}

INSTANTIATE_TEST_SUITE_P(
    PathSpec, DriveSwitches,
    ::testing::Values(
        DriveCase{"/d:CE", "..C.E.....................", 0},
        DriveCase{"/d:ce", "..C.E.....................", 0},
        DriveCase{"/d:CA", "..C.......................", 0},
        DriveCase{"/d:C,D", "..C.......................", 0},
        DriveCase{"/d:", "..........................", 0},
        DriveCase{"/d:C..", "..CDEF....................", 2},
        DriveCase{"/d:B..D", ".BCD......................", 1},
        DriveCase{"/d:E..C", "..........................", 4},
        DriveCase{"/d:AC..E", "A.CDE.....................", 2},
        DriveCase{"/d:..C", ".BC.......................", 0},
        DriveCase{"/d:A..B", ".B........................", 0}));

TEST(PathSpec, ParseDriveSwitch_QuestionLeavesOutDisketteDrivesUnlessYes)
{
    setUp();
    testmsg::install();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runCore([] { loadMessages(); }), -1);
    fake::setKeys("no\n");
    ASSERT_EQ(fake::runCore([] { parseDriveSwitch("/d:?"); }), -1);
    EXPECT_EQ(fake::output(), "E07");
    EXPECT_EQ(settings.firstDrive, 2);
    EXPECT_EQ(marks(), "..CDEF....................");
    fake::setKeys("yes\n");
    ASSERT_EQ(fake::runCore([] { parseDriveSwitch("/d:?"); }), -1);
    EXPECT_EQ(settings.firstDrive, 0);
    EXPECT_EQ(marks(), ".BCDEF....................");
}

// ------------------------------------------------------------ device names

struct DeviceCase {
    const char* name;
    int16_t kind;
};

class DeviceNames : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceNames, DeviceNameKind_AnyCaseExtensionDirectoryAndColon)
{
    EXPECT_EQ(deviceNameKind(GetParam().name), GetParam().kind) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Text, DeviceNames,
    ::testing::Values(DeviceCase{"NUL", DEVICE_NAME_WRITABLE}, DeviceCase{"nul.txt", DEVICE_NAME_WRITABLE},
                      DeviceCase{"C:\\W\\Con", DEVICE_NAME_WRITABLE}, DeviceCase{"PRN:", DEVICE_NAME_WRITABLE},
                      DeviceCase{"D:lpt3.out", DEVICE_NAME_WRITABLE}, DeviceCase{"a/b/LPT1", DEVICE_NAME_WRITABLE},
                      DeviceCase{"AUX", DEVICE_NAME_OTHER}, DeviceCase{"clock$", DEVICE_NAME_OTHER},
                      DeviceCase{"C:\\COM1.LOG", DEVICE_NAME_OTHER}, DeviceCase{"com9", DEVICE_NAME_OTHER},
                      DeviceCase{"LPT4.TXT", DEVICE_NAME_OTHER}, DeviceCase{"lpt9:", DEVICE_NAME_OTHER},
                      DeviceCase{"COM0", DEVICE_NAME_NONE}, DeviceCase{"LPT10", DEVICE_NAME_NONE},
                      DeviceCase{"NULL", DEVICE_NAME_NONE}, DeviceCase{"C:\\NUL\\X.TXT", DEVICE_NAME_NONE},
                      DeviceCase{"AUXILIARY.TXT", DEVICE_NAME_NONE}, DeviceCase{"XCON", DEVICE_NAME_NONE},
                      DeviceCase{"C:\\W\\", DEVICE_NAME_NONE}),
    [](const auto& p) { return std::to_string(p.index); });

}  // namespace
