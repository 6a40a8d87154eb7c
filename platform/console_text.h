// The engine's CP932 text as a terminal shows it: converted to the character set of the
// locale that the environment names (LC_ALL, LC_CTYPE, LANG), read afresh at every write and
// without touching the process's own locale. Used inside the platform layer, by the program's
// start-up, by the engine for the few lines it tells the player on standard error, and by tests.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A character the locale's set lacks becomes its transliteration or '?'; a byte that is not
// CP932 becomes '?'; the text after either is kept. With no locale, the C locale's ASCII.
std::string Cp932ToConsoleText(const char* text, std::size_t length);
// Converts and writes the text whole to the file descriptor (short writes and writes
// interrupted by a signal are carried on). False when a write fails, errno telling why.
bool WriteConsoleText(int fd, const char* text, std::size_t length);
// Writes the text and a line end to standard error, converted as above.
void WriteStandardErrorLine(const char* text);
// Makes `stdout` a stream that writes what it is given (CP932) converted to descriptor 1,
// buffered as the C library buffers standard output, and has std::cout write into that stream.
// A failed write reaches the writer as the C library reports it (the flush fails, the
// stream's error flag is set, errno tells why, std::cout goes bad). fclose(stdout) closes
// descriptor 1 and leaves `stdout` a closed stream that refuses writes.
// The stream answers fileno() with descriptor 1. A later std::ios::sync_with_stdio(false)
// gives std::cout the C++ library's own buffer on that descriptor: its bytes then come out
// unconverted, and not in order with the C functions. False when the stream cannot be made
// (standard output and std::cout then stay as they were).
bool InstallConsoleStandardOutput();
// Whether the stream is the one InstallConsoleStandardOutput made (and not yet closed).
bool IsConsoleStandardOutput(const std::FILE* stream);
// freopen(path, mode, stdout) on that stream, under the stream's lock for the whole call:
// what it holds is written out, the file is opened and put on descriptor 1 as the C
// library's freopen does (without calling it, so that a statically linked program reopens
// too), and the stream, still converting and with its error flag cleared, writes there from
// now on, buffered anew for the file (a file opened for reading only: every write fails at
// once with EBADF, as on the C library's stream). Answers the stream, or null (errno telling
// why; descriptor 1 is then closed, fileno() answers -1 and writes fail) when the file does
// not open.
std::FILE* ReopenConsoleStandardOutput(const char* path, const char* mode);
