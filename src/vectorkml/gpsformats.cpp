/*
 * Learns from gpsbabel itself which formats it has, and refuses the others before a conversion is
 * tried. installedGpsbabelFormats runs the program once and hands its list to
 * parseGpsbabelFormatList; gpsbabelReadRefusal then answers from that stored result.
 */
#include "gpsformats.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"

#include <QTemporaryDir>

#include <sstream>
#include <vector>

namespace orv {

GpsbabelFormats parseGpsbabelFormatList(const std::string& text) {
    GpsbabelFormats f;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cols;
        std::istringstream ls(line);
        std::string col;
        while (std::getline(ls, col, '\t')) cols.push_back(col);
        if (cols.size() < 3) continue;
        const std::string& caps = cols[1];
        const std::string& name = cols[2];
        // The six capability letters are pairs of read and write flags, so the even positions tell
        // about reading. "-w-w-w" makes a format known but not readable, while "rw----" makes it
        // both.
        if (caps.size() != 6 || name.empty()) continue;
        f.known.insert(name);
        const bool reads = caps[0] == 'r' || caps[2] == 'r' || caps[4] == 'r';
        // A serial format reads from a device, not from a file.
        if (reads && cols[0] != "serial") f.readable.insert(name);
    }
    f.ok = !f.known.empty();
    if (!f.ok) f.error = "gpsbabel listed no formats.";
    return f;
}

const GpsbabelFormats& installedGpsbabelFormats() {
    // A static local is initialised once, even when several threads arrive together. A failure is
    // kept as well: if gpsbabel could not be run the first time, the same error is returned until
    // the program ends.
    static const GpsbabelFormats formats = [] {
        GpsbabelFormats f;
        QTemporaryDir tmp;
        if (!tmp.isValid()) {
            f.error = "No temporary folder for asking gpsbabel for its formats.";
            return f;
        }
        const std::string dir = tmp.path().toStdString();
        RunResult run = WriteRunBat(dir, {ToolCommand{"gpsbabel", {"-^2"}, "formats.txt"}}, Preamble::Short);
        std::vector<std::string> lines;
        if (!run.ok || !readTextLines(joinPath(dir, "formats.txt"), lines)) {
            f.error = "gpsbabel could not be run: " + (run.message.empty() ? std::string("no format list") : run.message);
            return f;
        }
        std::string text;
        for (auto& l : lines) text += l + "\n";
        return parseGpsbabelFormatList(text);
    }();
    return formats;
}

std::string gpsbabelReadRefusal(const std::string& format, const std::string& displayName) {
    const GpsbabelFormats& f = installedGpsbabelFormats();
    if (!f.ok) return "GPS files cannot be read: " + f.error;
    // Options after the first comma are no part of the name: "abc,x=1" is looked up as "abc".
    // Without a comma find gives npos, and substr takes the whole text.
    const std::string name = trim(format.substr(0, format.find(',')));
    if (f.readable.count(name)) return "";
    const std::string what = displayName.empty() ? name : displayName;
    if (!f.known.count(name))
        return "The format \"" + what + "\" is not available: the installed gpsbabel does not know it.";
    return "The format \"" + what + "\" is not available: the installed gpsbabel cannot read it from a file.";
}

bool gpsbabelWritesOneKind(const std::string& format) {
    return trim(format.substr(0, format.find(','))) == "unicsv";
}

} // namespace orv
