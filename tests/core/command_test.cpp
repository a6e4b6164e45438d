// Reading the /c: template into its parts and recognising file commands.
#include <gtest/gtest.h>

#include <cstring>

#include "actions/command.h"
#include "fake_platform.h"
#include "run/settings.h"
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
    std::strcpy(filePattern, c.pattern);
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
    EXPECT_EQ(settings.outputMode, 2);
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
        TemplateCase{"/c:a!b!c!d!e", "*.*", {"a ", "b ", "c "}, 3, 0, 0},
        TemplateCase{"/c:a!!b", "*.*", {"a ", "!b"}, 1, 0, 0},
        TemplateCase{"/c:x!copy!", "*.*", {"x ", "copy "}, 2, 1, 0},
        TemplateCase{"/c:" + std::string(70, 'x') + "!", "*.*", {std::string(57, 'x')}, 0, 0, 0},
        TemplateCase{"/c:" + std::string(56, 'x') + "!", "*.*", {std::string(56, 'x') + " "}, 1, 0, 0}));

}  // namespace
