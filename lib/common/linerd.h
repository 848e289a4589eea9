#pragma once
// The line reader of the utility set.
#include <cstdio>

// Reads one line from the stream: a new malloc'd, NUL-terminated text without its line feed (a
// carriage return before it stays), or NULL when the stream's end-of-file or error indicator is
// already set or memory runs out. When the stream ends with a line feed, the call after the last
// line gives an empty line and only the next one NULL. The caller frees each line with free().
// (An overload beside the POSIX getline, which takes a buffer and its size.)
char* getline(FILE* stream);
