/*
** options.cpp - reading the command line into the settings.
**
** Argument 1 is the path spec; every later argument is a switch,
** matched against the option table row by row in the table's order.  The
** first row whose word begins the argument (without regard to case) and
** whose length rule holds acts on it.
*/
#include "run/options.h"

#include <cstring>

#include "actions/command.h"
#include "actions/printer.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/match.h"
#include "walk/pathspec.h"

/* The questions before deleting all files that this run answered: the directories a
** question named, whether it said the emptied directories go too, and the
** answer.  A later list line naming the same directories is not asked
** again; the oldest answer gives way when the table is full. */
struct DeleteAnswer {
    char dirs[DOS_PATH_SIZE];
    int16_t removesDirs;
    int16_t yes;
};
static const int16_t ANSWERS_KEPT = 4;
struct DeleteAnswers {
    DeleteAnswer kept[ANSWERS_KEPT];
    int16_t next; /* the slot the next answer takes */
};
static DeleteAnswers deleteAnswers;

void resetDeleteAnswers()
{
    memset(&deleteAnswers, 0, sizeof deleteAnswers);
}

/* Length rules of a row: the argument is exactly the word, the word and a
** value of at least one character, or anything that begins with the word. */
enum { RULE_EXACT, RULE_VALUE, RULE_ANY };

/* What a row's action gets: the whole argument, its value (the rest after
** the word), its position on the command line, and the argument count. */
struct OptionArg {
    char* arg;
    const char* value;
    int16_t position;
    int16_t argc;
};

struct OptionRow {
    const char* word;
    int16_t rule;
    void (*apply)(const OptionArg* a);
};

/* Argument 1 as parsePathSpec left it; /tree and /disk read it again. */
static const char* pathSpecArg;

/* Ends the run for an argument that is no valid switch. */
TRAX_NORETURN static void badArgument(const OptionArg* a, int16_t exitCode)
{
    consolePrint("%s (Pos.%d: %s)\n\a", mText(M_INVALID_ARGUMENT), a->position, a->arg);
    showHelp(exitCode);
}

static void setTree(const OptionArg*)
{
    settings.treeMode = 1;
    setTreeStart(pathSpecArg);
}

static void setDisk(const OptionArg*)
{
    settings.diskMode = 1;
    setTreeStart(pathSpecArg);
}

static void setDrives(const OptionArg* a) { parseDriveSwitch(a->arg); }
static void setLong(const OptionArg*) { settings.longList = 1; }

static void setOutput(const OptionArg* a)
{
    settings.outputMode = settings.outputMode == OUTPUT_COMMAND ? OUTPUT_BATCH : OUTPUT_FILE;
    copyText(settings.outName, a->value, (int16_t)sizeof settings.outName);
}

static void setCommand(const OptionArg* a) { parseTemplate(a->arg); }
static void setAttr(const OptionArg* a) { parseAttrSwitch(a->arg); }

/* A date text is at most 9 characters; a longer one could never match a
** file's date, so it is refused rather than cut into one that might. */
static void setDate(const OptionArg* a)
{
    if (strlen(a->value) >= sizeof settings.dateText) {
        badArgument(a, 1);
    }
    settings.dateFilter = 1;
    copyText(settings.dateText, a->value, (int16_t)sizeof settings.dateText);
}

/* Depths beyond the 16-bit range mean no practical limit: they are held
** at the largest depth a 16-bit counter takes. */
static void setDepth(const OptionArg* a)
{
    if (a->value[0] < '0' || a->value[0] > '9') {
        badArgument(a, 4);
    }
    int32_t depth = readDecimal(a->value, -1);
    settings.maxDepth = (int16_t)(depth > INT16_MAX ? INT16_MAX : depth);
}

static void setGraphic(const OptionArg*) { settings.graphic = 1; }
static void setDriveInfo(const OptionArg*) { settings.driveInfo = 1; }
static void setPercent(const OptionArg* a) { settings.percentLimit = readDecimal(a->value, -1); }
static void setPrinter(const OptionArg* a) { readPrinterSwitch(a->arg); }

/* The comment is cut to the 77 characters its field holds. */
static void setComment(const OptionArg* a)
{
    settings.commentGiven = 1;
    copyText(settings.commentText, a->value, (int16_t)sizeof settings.commentText);
}

static void setSys(const OptionArg* a) { settings.sysMode = a->argc == 3 ? SYS_ONLY : SYS_AFTER_WALK; }
static void setPause(const OptionArg*) { settings.pauseMode = 1; }

static void setList(const OptionArg* a)
{
    settings.listInput = 1;
    copyText(settings.listName, a->value, (int16_t)sizeof settings.listName);
}

static void setStatus(const OptionArg*) { settings.statusMode = 1; }
static void setAppend(const OptionArg*) { settings.appendMode = 1; }

static const OptionRow OPTION_TABLE[] = {
    {"/tree", RULE_EXACT, setTree},
    {"/disk", RULE_EXACT, setDisk},
    {"/d:", RULE_ANY, setDrives},
    {"/l", RULE_EXACT, setLong},
    {"/f:", RULE_VALUE, setOutput},
    {"/c:", RULE_VALUE, setCommand},
    {"/a:", RULE_VALUE, setAttr},
    {"/t:", RULE_VALUE, setDate},
    {"/e:", RULE_VALUE, setDepth},
    {"/g", RULE_EXACT, setGraphic},
    {"/i", RULE_EXACT, setDriveInfo},
    {"/p:", RULE_VALUE, setPercent},
    {"/lpt", RULE_VALUE, setPrinter},
    {"/k:", RULE_VALUE, setComment},
    {"/sys", RULE_EXACT, setSys},
    {"/m", RULE_EXACT, setPause},
    {"/list:", RULE_VALUE, setList},
    {"/status", RULE_EXACT, setStatus},
    {"/a", RULE_EXACT, setAppend},
};

static int16_t rowMatches(const OptionRow* row, const char* arg)
{
    size_t n = strlen(row->word);
    size_t length = strlen(arg);
    if (length < n || !startsWithNoCase(arg, row->word)) {
        return 0;
    }
    if (row->rule == RULE_EXACT) {
        return (int16_t)(length == n);
    }
    if (row->rule == RULE_VALUE) {
        return (int16_t)(length > n);
    }
    return 1;
}

static void readSwitch(char* arg, int16_t position, int16_t argc)
{
    OptionArg a = {arg, arg, position, argc};
    /* A template has a limit of its own, checked where it is read. */
    if (strlen(arg) > (size_t)COMMAND_LINE_MAX && !startsWithNoCase(arg, "/c:")) {
        badArgument(&a, 1);
    }
    for (const OptionRow& row : OPTION_TABLE) {
        if (rowMatches(&row, arg)) {
            a.value = arg + strlen(row.word);
            row.apply(&a);
            return;
        }
    }
    badArgument(&a, 1);
}

/* The directories the question before deleting all files names: where the
** walk of every marked drive will start, resolved as the walk resolves it,
** so that no directory is emptied without being named.  Into `out` when
** `out` is given (0 when they do not fit it); shown on the console when
** it is not, however many there are. */
static int16_t questionDirs(char* out, int16_t size)
{
    if (out != 0) {
        out[0] = 0;
    }
    for (int16_t i = settings.firstDrive; i < DRIVES; i++) {
        if (pathSpec.driveMask[i] != '1') {
            continue;
        }
        char dir[DOS_PATH_SIZE];
        resolvedStartDir(i, dir, (int16_t)sizeof dir);
        if (out == 0) {
            consolePrint(" %s", dir);
            continue;
        }
        if (strlen(out) + 1 + strlen(dir) >= (size_t)size) {
            return 0;
        }
        appendText(out, " ", size);
        appendText(out, dir, size);
    }
    return 1;
}

static const DeleteAnswer* answerFor(const char* dirs, int16_t removesDirs)
{
    for (int16_t i = 0; i < ANSWERS_KEPT; i++) {
        if (deleteAnswers.kept[i].dirs[0] != 0 && deleteAnswers.kept[i].removesDirs == removesDirs &&
            strcmp(deleteAnswers.kept[i].dirs, dirs) == 0) {
            return &deleteAnswers.kept[i];
        }
    }
    return 0;
}

int16_t rememberedAnswer(int16_t removesDirs)
{
    char dirs[DOS_PATH_SIZE];
    const DeleteAnswer* known =
        questionDirs(dirs, (int16_t)sizeof dirs) ? answerFor(dirs, removesDirs) : 0;
    return known != 0 ? known->yes : (int16_t)-1;
}

int16_t askDeleteAll(int16_t removesDirs)
{
    upperText(pathSpec.startDir);
    char dirs[DOS_PATH_SIZE];
    int16_t fits = questionDirs(dirs, (int16_t)sizeof dirs);
    consolePrint("%s", eText(E_DELETE_ALL_IN));
    questionDirs(0, 0);
    consolePrint(" %s\a", eText(removesDirs ? E_REMOVE_DIRECTORIES : E_KEEP_DIRECTORIES));
    int16_t yes = askYesNo();
    if (fits && !runAborted()) {
        DeleteAnswer* kept = &deleteAnswers.kept[deleteAnswers.next];
        deleteAnswers.next = (int16_t)((deleteAnswers.next + 1) % ANSWERS_KEPT);
        copyText(kept->dirs, dirs, (int16_t)sizeof kept->dirs);
        kept->removesDirs = removesDirs;
        kept->yes = yes;
    }
    return yes;
}

static void checkSettings()
{
    if (settings.graphic && !settings.treeMode && !settings.diskMode &&
        !settings.driveInfo) {
        consolePrint("%s (/TREE, /DISK, /I)\n\a", mText(M_GRAPHIC_NEEDS_VIEW));
        showHelp(1);
    }
    if (settings.printerWanted && !settings.printerReady) {
        consolePrint("%s (LPT%d)\n\a", mText(M_PRINTER_NOT_READY), settings.printerPort);
        showHelp(1);
    }
    if (settings.deleteEvery && !askDeleteAll(settings.deleteAll)) {
        errorExit(0);
    }
}

void parseOptions(int16_t argc, char** argv)
{
    if (argc < 2) {
        consolePrint("%s\n\a", mText(M_NO_PATH_SPEC));
        showHelp(1);
    }
    recordHome();
    if (strstr(argv[1], "/?") != 0) {
        consolePrint("%s\n", BANNER);
        showHelp(0);
    }
    if (holdsChar(argv[1], '/')) {
        consolePrint("%s\n\a", mText(M_SWITCH_AS_PATH_SPEC));
        showHelp(2);
    }
    if (strlen(argv[1]) > (size_t)COMMAND_LINE_MAX) {
        OptionArg a = {argv[1], argv[1], 1, argc};
        badArgument(&a, 1);
    }
    if (!parsePathSpec(argv[1])) {
        consolePrint("%s (Pos.1: %s)\n\a", eText(E_COLON_PLACE), argv[1]);
        showHelp(1);
    }
    pathSpecArg = argv[1];
    for (int16_t i = 2; i < argc; i++) {
        readSwitch(argv[i], i, argc);
    }
    checkSettings();
}
