#pragma once
// The process runs in the user's locale: what the user sees (Qt's QLocale,
// the system's messages) follows it. Numbers in files, command lines and
// library calls use "." and names are compared in ASCII whatever it is, so
// the libraries that run inside the program (GDAL, libxlsxwriter, libmdb)
// must not take their number text or their letter case from it.
#include <locale.h>

namespace orv {

// Called once at start-up, right after QApplication (which takes the user's
// whole locale): numbers in the C library's form ("." always), and, where the
// user's character handling maps ASCII letters to other letters (Turkish "I"
// to a dotless i), a character handling that keeps ASCII case (C.UTF-8).
// Every other category stays the user's.
void setUpProcessLocale();

// While it lives, the calling thread reads and writes numbers with "." and
// maps ASCII letters in ASCII, whatever the process's locale; for library
// calls that format or compare on this thread (the workbook writer, the
// Access reader), so that such a place is right by itself.
class SoundThreadLocale {
public:
    SoundThreadLocale();
    ~SoundThreadLocale();
    SoundThreadLocale(const SoundThreadLocale&) = delete;
    SoundThreadLocale& operator=(const SoundThreadLocale&) = delete;

private:
    locale_t sound_ = nullptr;
    locale_t previous_ = nullptr;
};

} // namespace orv
