// Reading the /c: template into its parts and recognising file commands.
#include <gtest/gtest.h>

#include <cstring>

#include "actions/command.h"
#include "fake_platform.h"
#include "messages/catalog.h"
#include "base/home.h"
#include "testmsg.h"
#include "base/settings.h"
#include "walk/pathspec.h"

namespace {

struct TemplateCase {
    std::string arg;
    const char* pattern;
    std::vector<std::string> parts;
    int16_t count;
    int16_t fileCommand;
    int16_t deleteAll;
};

class Templates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(Templates, ParseTemplate_SplitsAtMarksAndDetectsFileCommands)
{
    const TemplateCase& c = GetParam();
    fake::reset();
    std::strcpy(pathSpec.filePattern, c.pattern);
    static std::string arg;
    arg = c.arg;
    ASSERT_EQ(fake::runCore([] { parseTemplate(arg.c_str()); }), -1);
    for (int p = 0; p < TEMPLATE_PARTS; p++) {
        std::string want = p < int(c.parts.size()) ? c.parts[p] : "";
        EXPECT_EQ(CommandTemplate[p], want) << c.arg << " part " << p + 1;
    }
    EXPECT_EQ(settings.commandPartCount, c.count) << c.arg;
    EXPECT_EQ(settings.fileCommand, c.fileCommand) << c.arg;
    EXPECT_EQ(settings.deleteAll, c.deleteAll) << c.arg;
    EXPECT_EQ(settings.outputMode, OUTPUT_COMMAND);
}

INSTANTIATE_TEST_SUITE_P(
    Command, Templates,
    ::testing::Values(
        TemplateCase{"/c:del!", "*.*", {"del "}, 1, 1, 1},
        TemplateCase{"/c:del !", "*.TXT", {"del "}, 1, 1, 0},
        TemplateCase{"/c:xcopy /s!", "*.*", {"xcopy /s"}, 1, 0, 0},
        TemplateCase{"/c:copy ! A:!", "*.*", {"copy ", " A:"}, 2, 1, 0},
        TemplateCase{"/c:copy ! A:\\!", "*.*", {"copy ", " A:\\"}, 2, 1, 0},
        TemplateCase{"/c:type !>PRN", "*.*", {"type ", ">PRN"}, 1, 0, 0},
        TemplateCase{"/c:!", "*.*", {}, 0, 0, 0},
        TemplateCase{"/c:ren ! NEW.DOC", "*.*", {"ren ", " NEW.DOC"}, 1, 1, 0},
        TemplateCase{"/c:rename ! NEW.DOC", "*.*", {"rename ", " NEW.DOC"}, 1, 1, 0},
        TemplateCase{"/c:echo !", "*.*", {"echo "}, 1, 0, 0},
        TemplateCase{"/c:  DEL !", "*.*", {"  DEL "}, 1, 1, 1},
        TemplateCase{"/c:a!b!c!", "*.*", {"a ", "b ", "c "}, 3, 0, 0},
        TemplateCase{"/c:a!!b", "*.*", {"a ", "!b"}, 1, 0, 0},
        TemplateCase{"/c:x!copy!", "*.*", {"x ", "copy "}, 2, 1, 0},
        TemplateCase{"/c:" + std::string(70, 'x') + "!", "*.*", {std::string(70, 'x') + " "}, 1, 0, 0},
        TemplateCase{"/c:erase!", "*.*", {"erase "}, 1, 1, 1},
        TemplateCase{"/c:@del!", "*.*", {"@del "}, 1, 1, 1},
        TemplateCase{"/c:\tDeL\t!", "*.*", {"\tDeL\t "}, 1, 1, 1},
        TemplateCase{"/c:@ ERASE !", "*.???", {"@ ERASE "}, 1, 1, 0},
        TemplateCase{"/c:>NUL del !", "*.*", {">NUL del "}, 1, 1, 1},
        TemplateCase{"/c:@copy ! D:\\!", "*.*", {"@copy ", " D:\\"}, 2, 1, 0},
        TemplateCase{"/c:\tRENAME ! X.OLD", "*.*", {"\tRENAME ", " X.OLD"}, 1, 1, 0},
        TemplateCase{"/c:echo del !", "*.*", {"echo del "}, 1, 0, 0},
        TemplateCase{"/c:" + std::string(56, 'x') + "!", "*.*", {std::string(56, 'x') + " "}, 1, 0, 0}));

// Every pattern that matches every name is asked for before a delete runs;
// only one beginning with *.* also removes the emptied directories.
struct EveryCase {
    const char* pattern;
    int16_t deleteEvery;
    int16_t deleteAll;
};

class EveryName : public ::testing::TestWithParam<EveryCase> {};

TEST_P(EveryName, DetectFileCommand_AsksForEveryPatternThatMatchesAllNames)
{
    fake::reset();
    std::strcpy(pathSpec.filePattern, GetParam().pattern);
    ASSERT_EQ(fake::runCore([] { parseTemplate("/c:del!"); }), -1);
    EXPECT_EQ(settings.deleteEvery, GetParam().deleteEvery) << GetParam().pattern;
    EXPECT_EQ(settings.deleteAll, GetParam().deleteAll) << GetParam().pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Command, EveryName,
    ::testing::Values(EveryCase{"*.*", 1, 1}, EveryCase{"*.???", 1, 0},
                      EveryCase{"????????.???", 1, 0}, EveryCase{"*.?*", 1, 0},
                      EveryCase{"?????????.????", 1, 0}, EveryCase{"*.*.TXT", 1, 1},
                      EveryCase{"*", 0, 0}, EveryCase{"*.", 0, 0}, EveryCase{"*.??", 0, 0},
                      EveryCase{"???????.???", 0, 0}, EveryCase{"*.TXT", 0, 0},
                      EveryCase{"", 0, 0}));

// A template is taken whole or not at all: one longer than the command line
// holds, or with text after its third part, ends the run with 1.
struct RefusedCase {
    std::string arg;
    int16_t limit;
    int code;
};

class RefusedTemplates : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTemplates, ParseTemplate_RefusesWhatItWouldCut)
{
    fake::reset();
    testmsg::install();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runCore([] { loadMessages(); }), -1);
    fake::setCommandLineMax(GetParam().limit);
    std::strcpy(pathSpec.filePattern, "*.*");
    static std::string arg;
    arg = GetParam().arg;
    EXPECT_EQ(fake::runCore([] { parseTemplate(arg.c_str()); }), GetParam().code) << arg;
    if (GetParam().code == 1) {
        EXPECT_NE(fake::output().find(arg + ")\n"), std::string::npos) << "names it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Command, RefusedTemplates,
    ::testing::Values(RefusedCase{"/c:a!b!c!d", 127, 1}, RefusedCase{"/c:a!b!c!!", 127, 1},
                      RefusedCase{"/c:!a!b!c", 127, 1},
                      RefusedCase{"/c:" + std::string(127, 'x') + "!", 127, 1},
                      RefusedCase{"/c:" + std::string(126, 'x') + "!", 127, -1},
                      RefusedCase{"/c:" + std::string(1023, 'x') + "!", 1023, 1},
                      RefusedCase{"/c:" + std::string(1022, 'x') + "!", 1023, -1},
                      RefusedCase{"/c:" + std::string(1022, 'x') + "!", 2000, -1},
                      RefusedCase{"/c:" + std::string(1023, 'x') + "!", 2000, 1}));

}  // namespace
