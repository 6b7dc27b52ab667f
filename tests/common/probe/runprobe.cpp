// Runs one command through the tool runner, as the program runs its tools,
// in a process of its own (so that a test can give it another user, home
// and temporary folder). Usage: orv_runprobe <work folder> <program> [args...]
// Prints "ok" or "failed" and the run's message; exits 0 when the run worked.
#include "common/runner.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, ""); // as the program runs: in the user's locale
    if (argc < 3) {
        std::cerr << "usage: orv_runprobe <work folder> <program> [args...]\n";
        return 2;
    }
    orv::ToolCommand c;
    c.program = argv[2];
    for (int i = 3; i < argc; ++i) c.args.push_back(argv[i]);
    const orv::RunResult r = orv::WriteRunBat(argv[1], {c});
    std::cout << (r.ok ? "ok" : "failed") << "\n" << r.message << std::endl;
    return r.ok ? 0 : 1;
}
