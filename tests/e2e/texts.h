// The texts of the tests' own message file (tests/data/e2e.msg) by the
// message each stands for.  That file gives every entry its own key as its
// text, in capitals (entry m05 reads "M05", e11 reads "E11"), so console
// output shows which message was printed; here each key gets the name of
// its English text in msg/TRAX.MSG, given beside it, so an expectation reads
// FILES where the output holds "E11".  The test file's only other text is
// e00, the pager's prompt.
#pragma once

#include <string>

namespace e2e::texts {

// m: the command line, the run's own files, what is not walked
inline const std::string NO_PATH_SPEC = "M00";               // No path spec given.
inline const std::string INVALID_ARGUMENT = "M01";           // Invalid argument
inline const std::string G_NEEDS_A_SWITCH = "M02";           // Switch /G needs one of these switches
inline const std::string COMMAND_NEEDS_A_MARK = "M03";       // The command of /C: needs a ! where the file's path goes.
inline const std::string SWITCH_FOR_PATH_SPEC = "M04";       // Argument 1 must be a path spec, not a switch.
inline const std::string CANNOT_OPEN_FILE = "M05";           // Cannot open file
inline const std::string START_DIRECTORY_NOT_FOUND = "M06";  // Start directory not found
inline const std::string NO_BACKUP_NAME = "M07";             // Cannot give the old file its backup name
inline const std::string PRINTER_NOT_READY = "M08";          // Printer not ready
inline const std::string CANNOT_READ_FILE = "M09";           // Cannot read file
inline const std::string TOO_MANY_OPEN_FILES = "M10";        // Too many open files, not walked:
inline const std::string NOT_ENOUGH_MEMORY = "M11";          // Not enough memory, not walked:
inline const std::string NAME_CLAIMED_TWICE = "M19";         // Name claimed by more than one file: it names none
inline const std::string DEVICE_NAME = "M30";                // The name is a device's, not a file's

// e: the console, the questions, the totals, the headers, the report
inline const std::string MORE_PROMPT = "<more>";             // More? (H for help)
inline const std::string PAGER_KEYS = "E01";                 // Space, PgDn, Q: next page    Enter, Down, P: next line
inline const std::string PAGER_HELP_LINES = "E02";           // While the help is shown, Enter goes on line by line until Space.
inline const std::string PAGER_QUIT = "E03";                 // q: quit
inline const std::string RUN_ABORTED = "E04";                // Run aborted.
inline const std::string DELETE_ALL_FILES_IN = "E05";        // Delete ALL files in
inline const std::string AND_REMOVE_DIRECTORIES = "E06";     // and remove the emptied directories? (Yes/No)
inline const std::string INCLUDE_DISKETTES = "E07";          // Include the diskette drives A: and B:? (Yes/No)
inline const std::string SEARCH_DRIVE = "E08";               // Search drive
inline const std::string YES_NO = "E09";                     // (Yes/No)?
inline const std::string PRINTER_PORT = "E10";               // Printer port (1-
inline const std::string FILES = "E11";                      // Files
inline const std::string DIRECTORIES = "E12";                // Directories
inline const std::string COMMAND_LINE = "E13";               // Command line:
inline const std::string DIRECTORY = "E14";                  // Directory:
inline const std::string DRIVE = "E15";                      // Drive
inline const std::string FREE_OF = "E16";                    // free of
inline const std::string FILE_LABEL = "E17";                 // File
inline const std::string PRINTING = "E18";                   // Printing
inline const std::string PRINT_QUESTION = "E19";             // print? (Yes/No)
inline const std::string SYSTEM_REPORT = "E20";              // System report
inline const std::string DOS_VERSION = "E21";                // DOS version:
inline const std::string MODE_WINDOWS = "E22";               // Operating mode: Windows
inline const std::string OPERATING_MODE = "E23";             // Operating mode:
inline const std::string DOS = "E24";                        // DOS
inline const std::string MODE_OS2 = "E25";                   // Operating mode: OS/2
inline const std::string ENVIRONMENT_STRINGS = "E26";        // Environment strings:
inline const std::string PAGE = "E27";                       // Page
inline const std::string COMMAND_TOO_LONG = "E28";           // The command of /C: is too long; the most it may hold:
inline const std::string TEXT_AFTER_THIRD_MARK = "E29";      // The command of /C: has text after its third !
inline const std::string LONGER_THAN_126 = "E30";            // longer than 126 characters
inline const std::string COLON_AFTER_DRIVE_ONLY = "E31";     // A colon belongs only after the drive letter at the start of a path spec
inline const std::string LIST_LINE_SKIPPED = "E32";          // List line skipped:
inline const std::string DIRECTORIES_STAY = "E33";           // (the directories stay)? (Yes/No)
inline const std::string BYTE_NO_PATH_HOLDS = "E34";         // holds a byte no path holds (00h or FFh)

}  // namespace e2e::texts
