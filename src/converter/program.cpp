#include "program.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console.h"
#include "dxfwriter.h"
#include "giscore.h"
#include "shplayer.h"

namespace drovik {

namespace {

bool g_restoreTerminal = false;

void onInterrupt(int sig) {
    // The first interrupt lets the conversion stop at its next shape and
    // clean up; a second one ends the program at once, with only
    // async-signal-safe calls: restore the terminal, drop the partial drawing.
    // A closed output pipe signals again at every later write: it only
    // asks the conversion to stop.
    static volatile std::sig_atomic_t seen = 0;
    if (!seen || sig == SIGPIPE) {
        seen = 1;
        RequestInterrupt(sig);
        return;
    }
    if (g_restoreTerminal) {
        const char* seq = Console::RestoreSequence();
        (void)!::write(STDOUT_FILENO, seq, std::strlen(seq));
        (void)!::write(STDOUT_FILENO, "\n", 1);
    }
    if (const char* tmp = ActiveTemporaryFile()) ::unlink(tmp);
    ::_exit(128 + sig);
}

void installHandlers(bool terminal) {
    g_restoreTerminal = terminal;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // A closed output pipe (the reader of the pipeline has gone) stops the
    // conversion like an interrupt, without ending the program before it
    // has cleaned up.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &sa, nullptr);
    // Past the file-size limit a write fails with EFBIG instead of the
    // signal ending the program, so the error is reported and the partial
    // drawing removed like after any failed write.
    signal(SIGXFSZ, SIG_IGN);
}

std::string pad61(const std::string& s) { return s + std::string(61 - s.size(), ' '); }

void ShowBanner(Console& con) {
    con.LowVideo();
    con.WriteLn();
    con.TextColor(kGreen);
    con.WriteLn("               SHP to DXF converter v1.0                     ");
    con.WriteLn(pad61("       Shapefile with attributes into an ASCII DXF drawing"));
    con.TextColor(kCyan);
    con.WriteLn(pad61("       Part of the Orvanta Pro workbench"));
    con.NormVideo();
}

void ShowUsage(Console& con) {
    con.HighVideo();
    con.TextColor(kGreen);
    con.WriteLn();
    con.WriteLn("Usage:");
    con.WriteLn("    Drovik [-o]  <shapefile> [dxffile]");
    con.WriteLn();
    con.WriteLn("        -o        Overwrite dxf file");
    con.WriteLn("        shapefile Shape file to convert from");
    con.WriteLn("        dxffile   Dxf file to create");
    // The colours are put back at the end of the run.
}

void ShowError(Console& con, const std::string& text) {
    con.WriteLn();
    con.TextBackground(14);
    con.TextColor(kBlue);
    con.Write(text);
    con.NormVideo();
    con.WriteLn();
}

std::string withExt(const std::string& path, const char* upperExt, const char* ext) {
    return UpperAscii(ExtractFileExt(path)) == upperExt ? path : path + ext;
}

// The last-chance report on standard error.
void ReportException(const char* className, const std::string& program, std::string message) {
    if (message.empty() || message.back() != '.') message += '.';
    std::fprintf(stderr, "Exception %s in module %s at 00000000.\n%s\n", className, program.c_str(),
                 message.c_str());
    std::fflush(stderr);
}

}  // namespace

bool ResolveNames(const std::vector<std::string>& args, CommandLine& cl) {
    const size_t n = args.size();
    if (n < 1 || n > 3) return false;
    cl.overwriteAllowed = UpperAscii(args[0]) == "-O";
    if (cl.overwriteAllowed && n < 2) return false;
    cl.shapefilePath = withExt(args[cl.overwriteAllowed ? 1 : 0], ".SHP", ".shp");
    std::string dxf;
    if (n == 2 && !cl.overwriteAllowed)
        dxf = args[1];
    else if (n == 3)
        dxf = args[2];
    else
        dxf = ChangeFileExt(cl.shapefilePath, ".dxf");
    cl.dxfPath = withExt(dxf, ".DXF", ".dxf");
    return true;
}

namespace {

int runProgram(Console& con, bool terminal, int argc, char** argv) {
    std::string program = argc > 0 ? argv[0] : "Drovik";
    program = program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);

    ShowBanner(con);

    CommandLine cl;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!ResolveNames(args, cl)) {
        ShowUsage(con);
        return kExitUsage;
    }
    // A folder at either name is said to be one: "File not found" would send
    // the user looking for a file that is not missing.
    const std::string folderMessage = "Is a folder, not a file: ";
    if (IsFolder(cl.shapefilePath)) {
        ShowError(con, folderMessage + cl.shapefilePath);
        return kExitFailed;
    }
    if (!FileExists(cl.shapefilePath)) {
        ShowError(con, "File not found: " + cl.shapefilePath);
        return kExitFailed;
    }
    if (IsFolder(cl.dxfPath)) {
        ShowError(con, folderMessage + cl.dxfPath);
        return kExitFailed;
    }
    if (!FileExists(cl.dxfPath)) {
        cl.actionWord = "Creating";
    } else if (!cl.overwriteAllowed) {
        ShowError(con, "Can't overwrite: " + cl.dxfPath);
        return kExitFailed;
    } else if (IsWriteProtected(cl.dxfPath)) {
        // The switch allows overwriting, not undoing a protection the user
        // set: like cp without -f, the protected drawing stays.
        ShowError(con, "Can't overwrite: " + cl.dxfPath + " is write-protected");
        return kExitFailed;
    } else {
        cl.actionWord = "Overwriting ";
    }

    // What killed runs left beside the drawing goes first.
    for (const std::string& left : RemoveLeftoverTemporaryFiles(cl.dxfPath))
        con.WriteLn("Removed " + left + ", left by a conversion that was stopped");

    // The conversion. The old drawing stays until the new one is complete.
    const bool existed = FileExists(cl.dxfPath);
    con.WriteLn(cl.actionWord + "  " + kMark + kMark + "  " + AbsolutePath(cl.dxfPath));
    con.Flush();
    std::unique_ptr<BusyBar> bar;
    if (terminal) {
        try {
            bar = std::make_unique<BusyBar>(con);
        } catch (const std::exception&) {
            // No thread for the bar: convert without it.
        }
    }
    // Without a terminal there is no bar: "Done" ends a conversion that did
    // not fail. A failure's error line is then the last word, as it is on a
    // terminal, where it stands below the bar's "Done". An interrupted
    // conversion is not done: the bar is cleared without the word.
    auto endBar = [&](bool failed = false, bool interrupted = false) {
        if (bar) {
            bar->Stop(!interrupted);
            bar.reset();
            if (!interrupted) con.WriteLn();
        } else if (!failed && !interrupted) {
            con.WriteLn("Done");
        }
    };
    try {
        LayerSHP layer(cl.shapefilePath);
        layer.OpenLayer();
        int64_t skipped = 0, withoutRow = 0;
        const bool written = WriteDxfFromLayer(layer, cl.dxfPath, layer.extent(), &skipped, &withoutRow);
        endBar();
        if (skipped > 0)
            con.WriteLn("Skipped " + std::to_string(skipped) + (skipped == 1 ? " shape" : " shapes") +
                        " with a coordinate that is no number");
        if (withoutRow > 0)
            con.WriteLn(std::to_string(withoutRow) + (withoutRow == 1 ? " shape has" : " shapes have") +
                        " no row in the table: written with default attributes");
        if (!written) con.WriteLn("No shape to write: no drawing made");
        return kExitOk;
    } catch (const Interrupted&) {
        endBar(false, true);
        con.WriteLn(existed ? "Interrupted: " + cl.dxfPath + " was left as it was"
                            : "Interrupted: no drawing was made");
        const int sig = InterruptSignal();
        return sig > 0 ? 128 + sig : kExitInterrupted;
    } catch (const EGIS_Exception& e) {
        endBar(true);
        ShowError(con, "Error while converting");
        con.Flush();
        ReportException(e.className(), program, e.what());
    } catch (const std::exception& e) {
        endBar(true);
        ShowError(con, "Error while converting");
        con.Flush();
        ReportException("Exception", program, e.what());
    }
    return kExitFailed;
}

}  // namespace

int RunDrovik(int argc, char** argv) {
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    installHandlers(terminal);
    Console con(stdout, terminal);
    const int code = runProgram(con, terminal, argc, argv);
    con.NormVideo();  // the terminal's own colours on every way out
    con.Flush();
    return code;
}

}  // namespace drovik
