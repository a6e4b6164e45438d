/*
** parse.h - reading a command line of trax's own DOS command interpreter:
** redirections, the command name, arguments, wildcard names and batch
** parameters.
**
** runCommand uses it when no COMSPEC is set, and trax-cmd is the same
** interpreter as a program of its own.  It runs in process: internal
** commands (one table: DEL, COPY, REN, TYPE, ECHO, MD, RD, CD, DIR, ...)
** work through the seam and the drive map; any other command starts a host
** program with an argument vector, never through a host shell.
**
** Command text is code page 437, as the core has it.  Messages go to the
** console; what a command puts out goes to its standard output, which
** '>' and '>>' send to a file or a device.
*/
#ifndef TRAX_HOST_SHELL_PARSE_H
#define TRAX_HOST_SHELL_PARSE_H

#include <cstddef>
#include <string>
#include <vector>

namespace host {

/* The longest command line the interpreter takes.  COMMAND.COM's 127
** characters come from the DOS command tail; here a line only has to hold
** what trax builds (a command with two full DOS paths) and more. */
const size_t SHELL_LINE_MAX = 1023;

struct Redirections {
    std::string input;   /* "< NAME"; empty when none */
    std::string output;  /* "> NAME" or ">> NAME"; empty when none */
    bool append = false; /* ">>" */
};

enum LineCheck {
    LINE_OK = 0,
    LINE_PIPE,      /* a '|': pipes are not taken */
    LINE_NO_TARGET, /* a '<', '>' or '>>' without a name after it */
};

/* Takes the redirections out of `line`: each '<', '>' or '>>' with the name
** after it (blanks between them are allowed; the name ends at a blank or
** the next '<', '>' or '|').  The last one of a kind counts.  Text in
** double quotes is never a redirection.  `command` gets the rest, its
** leading blanks dropped. */
LineCheck takeRedirections(const std::string& line, std::string* command, Redirections* redirect);

/* Splits a command at the end of its name as COMMAND.COM does: the name
** ends at a blank or at one of / , ; = + " ; an internal command's name also
** ends at '.' or '\' ("CD..", "ECHO.", "CD\").  `tail` is everything after
** the name, its first character included. */
void splitCommandName(const std::string& command, std::string* name, std::string* tail);

/* The arguments of an internal command: separated by blanks, ',', ';' and
** '='; a '/' starts a new argument (a switch), so "DIR/B" and "A/Y" split. */
std::vector<std::string> splitArguments(const std::string& tail);

/* The arguments of a host program: separated by blanks only; double quotes
** keep blanks in an argument and are dropped. */
std::vector<std::string> splitProgramArguments(const std::string& tail);

/* The name `name` (an 8.3 name) gets from a wildcard name: where `pattern`
** has '?' (or a '*' that fills its field with '?') the character of `name`
** stays, elsewhere the pattern's character goes in ("*.BAK" on "A.TXT"
** gives "A.BAK").  Blanks drop out; an empty extension drops the dot. */
std::string wildcardName(const std::string& pattern, const std::string& name);

/* Replaces %0..%9 with the arguments (none past the last), %% with %, and
** %NAME% with the value of environment variable NAME when it is set; any
** other '%' stays as it is. */
std::string expandBatchLine(const std::string& line, const std::vector<std::string>& args);

} // namespace host

#endif
