/*
 * Writes text, colours and cursor escapes to one stdio stream and animates a busy bar on a second
 * thread. A colour change updates the remembered foreground and background, then emits both in one
 * sequence, or nothing without ANSI. The mutex is held for one write or flush at a time, so the
 * output of two threads can mix between calls. The bar draws through the Console it is given,
 * which must outlive it.
 */
#include "console.h"

#include <chrono>

namespace drovik {

const char* const kMark = "\xC2\xBB";

Console::Console(std::FILE* out, bool ansi) : out_(out), ansi_(ansi) {}

void Console::Write(const std::string& s) {
    std::lock_guard<std::mutex> g(lock_);
    std::fwrite(s.data(), 1, s.size(), out_);
}

void Console::WriteLn(const std::string& s) { Write(s + "\n"); }

void Console::Flush() {
    std::lock_guard<std::mutex> g(lock_);
    std::fflush(out_);
}

// The sequence starts with the reset code 0, so a colour at -1 falls back to the terminal's own.
// Foreground 14 has bit 8 set: 90 + ansiOf[6] gives code 93.
void Console::emitAttribute() {
    if (!ansi_) return;
    // PC colour numbers to ANSI ones: blue, green, cyan, red, magenta, brown.
    static const int ansiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string seq = "\033[0";
    if (fg_ >= 0) seq += ";" + std::to_string((fg_ & 8 ? 90 : 30) + ansiOf[fg_ & 7]);
    if (bg_ >= 0) seq += ";" + std::to_string(40 + ansiOf[bg_ & 7]);
    seq += "m";
    std::lock_guard<std::mutex> g(lock_);
    std::fwrite(seq.data(), 1, seq.size(), out_);
}

void Console::TextColor(int c) {
    fg_ = c & 0x0F;
    emitAttribute();
}

void Console::TextBackground(int c) {
    bg_ = c & 0x07;  // three background bits: yellow (14) becomes brown (6)
    emitAttribute();
}

void Console::HighVideo() {
    // The default foreground counts as 7 here, so it becomes 15.
    fg_ = (fg_ < 0 ? 7 : fg_) | 8;
    emitAttribute();
}

void Console::LowVideo() {
    if (fg_ >= 0) fg_ &= 7;
    emitAttribute();
}

void Console::NormVideo() {
    fg_ = bg_ = -1;
    emitAttribute();
}

void Console::SetCursorVisible(bool visible) {
    if (ansi_) Write(visible ? "\033[?25h" : "\033[?25l");
}

const char* Console::RestoreSequence() { return "\033[0m\033[?25h"; }

// thread_ is declared last, so the thread starts after the members run() reads are set.
BusyBar::BusyBar(Console& console, int width, int delayMs)
    : console_(console), width_(width), delayMs_(delayMs), thread_([this] { run(); }) {}

BusyBar::~BusyBar() { Stop(); }

void BusyBar::Stop(bool done) {
    // The first call decides: the destructor's Stop() after Stop(false) changes nothing. done_ is
    // set before stop_ because run() reads it once its loop has ended.
    if (!stop_) done_ = done;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void BusyBar::run() {
    try {
        std::string bar;
        for (int i = 0; i < width_; ++i) bar += kMark;
        console_.SetCursorVisible(false);
        while (!stop_) {
            for (int k = 1; k < width_; ++k) {
                console_.Write("\r");
                console_.TextColor(kGreen);
                console_.Write(bar + "\r\033[" + std::to_string(k) + "C");
                console_.TextColor(kYellow);
                console_.Write(kMark);
                console_.Flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            }
        }
        console_.Write("\r" + std::string(width_, ' ') + (done_ ? "\rDone" : "\r"));
        console_.Flush();
        console_.SetCursorVisible(true);
        console_.Flush();
    } catch (...) {
        // A failing bar ends its own thread only.
    }
}

}  // namespace drovik
