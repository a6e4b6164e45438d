/*
** tree.cpp - the lines of the directory tree of /tree.
**
** Plain lines show a directory's full path.  With /g a line shows the
** directory's name behind box characters: one mark per level, kept from
** line to line, tells whether a vertical bar runs past at that level.
*/
#include "actions/tree.h"

#include <cstring>

#include "actions/streams.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/match.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

static const uint8_t MARK_TEE = 195;
static const uint8_t MARK_CORNER = 192;
static const uint8_t MARK_BAR = 179;
static const uint8_t MARK_BLANK = 32;

/* One mark per level, and one more that ends the marks. */
static uint8_t treeMarks[WALK_LEVELS + 1];

static const int16_t TREE_LINE_SIZE = 255;

void resetTreeMarks()
{
    memset(treeMarks, 0, sizeof treeMarks);
}

static const char* markText(uint8_t mark)
{
    switch (mark) {
    case MARK_TEE: return "\xC3\xC4\xC4\xC4";
    case MARK_CORNER: return "\xC0\xC4\xC4\xC4";
    case MARK_BAR: return "\xB3   ";
    case MARK_BLANK: return "    ";
    default: return "";
    }
}

static void graphicLine(const char* path, int32_t count, int32_t index, int16_t level, char* line)
{
    memset(line, 0, TREE_LINE_SIZE);
    for (int16_t d = 0; d < level && d < WALK_LEVELS; d++) {
        if (d == level - 1) {
            treeMarks[d] = index + 1 < count ? MARK_TEE : MARK_CORNER;
            treeMarks[d + 1] = 0;
        } else {
            uint8_t m = treeMarks[d];
            treeMarks[d] = (m == MARK_CORNER || m == MARK_BLANK) ? MARK_BLANK : MARK_BAR;
        }
    }
    for (int16_t d = 0; d < level && d < WALK_LEVELS; d++) {
        appendText(line, markText(treeMarks[d]), TREE_LINE_SIZE);
    }
    const char* name = strrchr(path, '\\');
    appendText(line, name == 0 ? path : name + 1, TREE_LINE_SIZE);
}

/* A tree line into the output file, or on the console without one; with
** /l the bytes and files of the directory go before it, and are counted
** afresh for the next line. */
static void writeTreeLine(const char* text)
{
    char line[TREE_LINE_SIZE + 32];
    if (settings.longList) {
        formatText(line, (int16_t)sizeof line, "%11llu  %5lu  %s\n", (unsigned long long)walk.dirBytes,
                   (unsigned long)walk.dirFiles, text);
        walk.dirBytes = 0;
        walk.dirFiles = 0;
    } else {
        formatText(line, (int16_t)sizeof line, "%s\n", text);
    }
    writeOut(streams.out, line);
}

void printTreeStart(char drive)
{
    if (settings.longList) {
        matchFiles(pathSpec.filePattern);
    }
    char start[DOS_PATH_SIZE];
    copyText(start, pathSpec.startDir, (int16_t)sizeof start);
    upperText(start);
    char line[DOS_PATH_SIZE + 2];
    formatText(line, (int16_t)sizeof line, "%c:%s", drive, start);
    writeTreeLine(line);
}

void printTreeLine(const char* path, int32_t count, int32_t index, int16_t level)
{
    walk.fileCount++;
    walk.lineCount++;
    char line[TREE_LINE_SIZE];
    if (settings.graphic) {
        graphicLine(path, count, index, level, line);
    } else {
        copyText(line, path, TREE_LINE_SIZE);
    }
    writeTreeLine(line);
    if (settings.pauseMode && settings.outputMode == OUTPUT_LISTING && walk.lineCount >= PAGE_LINES) {
        pausePrompt(5, 0);
        walk.lineCount = 0;
    }
}

void printDriveSummary(char drive)
{
    if (streams.out != 0) {
        streamPrint(streams.out, "\n%s %c: %3lu %s\n", eText(E_DRIVE), drive, (unsigned long)walk.fileCount,
                    eText(E_DIRECTORIES));
        consolePrint("%s %c: %3lu %s\n", eText(E_DRIVE), drive, (unsigned long)walk.fileCount, eText(E_DIRECTORIES));
        if (settings.longList) {
            streamPrint(streams.out, "        %5lu %s %llu Bytes", (unsigned long)walk.treeFiles, eText(E_FILES),
                        (unsigned long long)walk.totalBytes);
            consolePrint("        %5lu %s %llu Bytes", (unsigned long)walk.treeFiles, eText(E_FILES),
                         (unsigned long long)walk.totalBytes);
            streamPrint(streams.out, "\n");
            consolePrint("\n");
        }
    } else {
        /* The blanks cover the spinner's frame, when one stands. */
        consolePrint("%s\n%s %c: %3lu %s\n", takeSpinnerFrame() ? "      " : "", eText(E_DRIVE), drive,
                     (unsigned long)walk.fileCount, eText(E_DIRECTORIES));
        if (settings.longList) {
            consolePrint("        %5lu %s %llu Bytes", (unsigned long)walk.treeFiles, eText(E_FILES),
                         (unsigned long long)walk.totalBytes);
            consolePrint("\n");
        }
    }
    if (!settings.driveInfo) {
        writeOut(streams.out, "\n\n");
    }
    walk.fileCount = 0;
    if (settings.longList) {
        walk.treeFiles = 0;
        walk.totalBytes = 0;
    }
}
