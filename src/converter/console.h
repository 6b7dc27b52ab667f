// The console layer: colours as PC text attributes, written as ANSI escapes
// only when standard output is a terminal, and the busy bar's thread.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace drovik {

enum Colour { kBlue = 1, kGreen = 2, kCyan = 3, kBrown = 6, kYellow = 14 };

class Console {
public:
    explicit Console(std::FILE* out, bool ansi);
    bool ansi() const { return ansi_; }

    void Write(const std::string& s);
    void WriteLn(const std::string& s = std::string());
    void Flush();

    // Attribute changes; foreground 0..15, background 0..7.
    void TextColor(int c);
    void TextBackground(int c);
    void HighVideo();
    void LowVideo();
    void NormVideo();  // back to the terminal's own colours
    void SetCursorVisible(bool visible);

    // Terminal sequences that undo colours and a hidden cursor, for exits
    // that bypass the normal path (interrupts).
    static const char* RestoreSequence();

private:
    void emitAttribute();
    std::FILE* out_;
    bool ansi_;
    int fg_ = -1;  // -1: the terminal's default
    int bg_ = -1;
    std::mutex lock_;
};

// The busy bar: a row of `width` marks with a moving runner, drawn at the
// start of the current line on its own thread until stopped; then the row
// is cleared and, when the work is done, "Done" written in its place (no
// line end).
class BusyBar {
public:
    BusyBar(Console& console, int width = 30, int delayMs = 10);
    ~BusyBar();  // stops and waits; a sweep is never cut short
    void Stop(bool done = true);

private:
    void run();
    Console& console_;
    int width_;
    int delayMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{true};
    std::thread thread_;
};

// The mark of the action line and the bar (a right-pointing guillemet).
extern const char* const kMark;

}  // namespace drovik
