// console: the program's lines on standard output, readable on today's terminals, and the check
// that standard output really took them.
//
//   pcprintf("\xFE VESA mode: %i %ix%ix%i \n", ...);   // printf with the DOS letters of the text
//   return pcfinishstdout("nordlys-vmode", status);    // status, or 1 when stdout lost a write
//
// The console lines carry single bytes of the DOS code page 865 in their text: 0x86 å, 0x9B ø,
// 0x92 Æ, and 0xFE, the square bullet before the video set-up lines. When standard output is a
// terminal and the locale's character set is UTF-8, pcprintf writes those bytes of its format
// text as their UTF-8 letters (å, ø, Æ, ■), so a person reads letters instead of replacement
// characters; redirected to a file or a pipe, or on any other terminal, it writes the bytes as
// they are. Only the format text is translated: the arguments (file names) go out unchanged.
// pcfileproblem and pcfilereason add the line on standard error that names a file and the
// system's reason, where the design's line on standard output names neither.
// pcfinishstdout flushes standard output; when a write to it failed (a full disk, a closed pipe)
// it prints one line on standard error and returns 1, else the status it was given.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

int pcprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int pcvprintf(const char* format, std::va_list args);

// The format text as pcprintf writes it to a UTF-8 terminal (tests and the choice below).
std::string pcconsoleutf8text(const char* text);
// True when pcprintf writes UTF-8 letters now: standard output is a terminal and the locale
// (LC_ALL, LC_CTYPE, LANG) names the UTF-8 character set.
bool pcconsoleutf8();

int32_t pcfinishstdout(const char* program, int32_t status);

// Standard output passed through a keeper of its last line while on (the show prints a fatal
// error's reason there; a caller that says "the show ended" on standard error repeats it).
void pcteestdout(bool on);
// The last non-empty line written to standard output while the keeper was on.
std::string pclastline();

// The line on standard error that names a file and what is wrong with it, beside the design's
// own line on standard output: "PROGRAM: NAME: PROBLEM" (pcfilereason gives errno's text).
void pcfileproblem(const char* name, const char* problem);
void pcfilereason(const char* name, int err);
