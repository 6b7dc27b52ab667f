// The console program: command line, banner, conversion driver, exit codes.
#pragma once

#include <string>
#include <vector>

namespace drovik {

// An interrupted run ends with 128 and the signal's number, as a shell
// reports a program the signal ended (130 for Ctrl+C, 143 for a
// termination request, 141 for a closed output pipe).
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

struct CommandLine {
    bool overwriteAllowed = false;
    std::string shapefilePath;
    std::string dxfPath;
    std::string actionWord;  // "Creating" or "Overwriting "
};

// The shapefile and DXF names made from the arguments (without the program
// name): ".shp" and ".dxf" appended unless present in any letter case; the
// DXF name is the last of three arguments, the second of two without the
// switch, else the shapefile's name with ".dxf". False for a wrong count.
bool ResolveNames(const std::vector<std::string>& args, CommandLine& cl);

// Runs the program; returns its exit code.
int RunDrovik(int argc, char** argv);

}  // namespace drovik
