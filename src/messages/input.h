/*
** input.h - words read from standard input, over the seam's line input.
*/
#ifndef TRAX_INPUT_H
#define TRAX_INPUT_H

#include <cstdint>

/* Reads one word from standard input, as a console line input does: white
** space before it is skipped, it ends at the next white space; the blanks
** after it and the end of its line go with it.  Returns 1 with the word in
** `buf` (cut to size - 1), 0 at the end of input (buf empty). */
int16_t readWord(char* buf, int16_t size);

#endif
