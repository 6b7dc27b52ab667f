/*
 * Loads a GPS file into the main window's dataset description. After the dialog closes,
 * openGpsFile runs a chain of checks; a failed one shows its message and returns at once, so later
 * steps can rely on the earlier ones. Three helpers settle the format: one compares the extension
 * with a list entry, one asks the catalogue and gpsbabel about a position, and one joins both to
 * find a substitute. The dialog memory and info are filled along the way, so a refused file still
 * leaves its path and format in them.
 */
#include "gpsopen.h"

#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "gpsformats.h"
#include "intake/rasteropen.h"

namespace orv {

const char* const kGpsLoaded = "GPS file loaded...";
const char* const kGpsNoKmlImport = "KML Import is not supported Yet!";

bool fitsPatterns(const FormatFilterEntry& entry, const std::string& path) {
    const std::string ext = toLower(GetExtension(path));
    size_t from = 0;
    while (from <= entry.patterns.size()) {
        size_t semi = entry.patterns.find(';', from);
        // The last pattern has no semicolon, so its end is the end of the text. With "*.gpx;*.loc"
        // the patterns start at 0 and 6; then semi is 11, from becomes 12 and the loop ends.
        if (semi == std::string::npos) semi = entry.patterns.size();
        const std::string pattern = toLower(entry.patterns.substr(from, semi - from));
        if (pattern == "*.*" || pattern == "*" || (pattern.rfind("*.", 0) == 0 && pattern.substr(2) == ext))
            return true;
        from = semi + 1;
    }
    return false;
}

namespace {

// Why a position cannot be read (empty: it can), with the catalogue's word
// on its gpsbabel format.
std::string readRefusal(int key) {
    const auto& list = GpsFormatFilter();
    // Positions count from 1 and the list from 0, so key must be at least 1; openGpsFile turns
    // away smaller keys before it calls this.
    const std::string display = list[static_cast<size_t>(key - 1)].text;
    std::string catalogueError;
    auto format = gpsFormatCommand(key, &catalogueError);
    if (!format)
        return catalogueError.empty()
                   ? "The format \"" + display + "\" is not available: the catalogue holds no gpsbabel format for it."
                   : catalogueError;
    return gpsbabelReadRefusal(*format, display);
}

// The first position whose patterns fit the file and that gpsbabel reads.
int fittingPosition(const std::string& path) {
    for (const auto& e : GpsFormatFilter())
        if (fitsPatterns(e, path) && readRefusal(e.key).empty()) return e.key;
    return 0;
}

} // namespace

GpsOpenResult openGpsFile(QWidget* parent, OpenDialogMemory& memory, DatasetInfo& info,
                          const std::function<void()>& resetWindow) {
    GpsOpenResult res;
    if (resetWindow) resetWindow();
    const auto& list = GpsFormatFilter();
    // The dialog starts on the position it had when it last closed.
    int index = memory.filterIndex >= 0 ? memory.filterIndex : 0;
    const QString chosen =
        Dialogs::instance().openFile(parent, QStringLiteral("Open GPS File"), memory.dir, qtFilterList(list), &index);
    // Stored before the test for an empty choice, so a cancelled dialog also remembers its file
    // type.
    if (index >= 0) memory.filterIndex = index;
    if (chosen.isEmpty()) {
        res.status = "...";
        return res;
    }

    const std::string file = chosen.toStdString();
    memory.dir = QString::fromStdString(GetDir(file));
    // Set up front, so that each early return below reports a refusal unless it sets another
    // outcome.
    res.outcome = GpsOpenResult::Outcome::Refused;

    // The format is the list entry shown when the dialog closed, whatever
    // the file's extension (the user is asked when the two disagree).
    int key = filterKey(list, index);
    res.path = file;
    res.position = key;
    info.gpsfile = file;
    info.gpsid = key > 0 ? std::to_string(key) : std::string();

    if (toLower(GetExtension(file)) == "kml") {
        msgBox(parent, QString::fromLatin1(kGpsNoKmlImport));
        return res;
    }
    const ProjDirParts parts = GetProjDir(file);
    info.projdir = parts.dir;
    info.kmlpath = parts.dir;
    info.imagename = parts.imagename;
    info.completerfilename = displayFileName(parts.completerfilename);
    if (parts.imagename.find(' ') != std::string::npos) {
        msgBox(parent, QString::fromLatin1(kNoSpacesMessage));
        return res;
    }
    if (const std::string refusal = openRefusal(file); !refusal.empty()) {
        msgBox(parent, QString::fromStdString(refusal));
        return res;
    }

    if (key <= 0) {
        msgBox(parent, QStringLiteral("Please choose the format of the GPS file in the list of file types."));
        return res;
    }
    const std::string name = parts.completerfilename;
    if (!fitsPatterns(list[static_cast<size_t>(key - 1)], file)) {
        const std::string chosenText = list[static_cast<size_t>(key - 1)].text;
        const int fit = fittingPosition(file);
        std::string question = "The file \"" + name + "\" does not look like the file type chosen in the list, \"" +
                               chosenText + "\".\n\n";
        MsgAnswer a;
        if (fit > 0) {
            question += "Read it as \"" + list[static_cast<size_t>(fit - 1)].text +
                        "\"?\n\nYes: read it so. No: read it as \"" + chosenText + "\". Cancel: open nothing.";
            a = Dialogs::instance().message(parent, QString::fromStdString(question), MsgButtons::YesNoCancel);
        } else {
            question += "Read it as \"" + chosenText + "\" all the same?";
            a = Dialogs::instance().message(parent, QString::fromStdString(question), MsgButtons::YesNo);
            // With no substitute to offer, No means the same as Cancel, so one test below handles
            // both questions.
            if (a == MsgAnswer::No) a = MsgAnswer::Cancel;
        }
        if (a == MsgAnswer::Cancel) {
            res.outcome = GpsOpenResult::Outcome::Cancelled;
            res.status = "...";
            return res;
        }
        // Yes without a substitute keeps the chosen format, hence the test of fit.
        if (a == MsgAnswer::Yes && fit > 0) {
            key = fit;
            // The next dialog then starts on the format that was really used; key 5, for example,
            // is index 4.
            memory.filterIndex = fit - 1;
            res.position = key;
            info.gpsid = std::to_string(key);
        }
    }
    // The chosen format has not been tested for reading until here, whether its patterns fitted or
    // the user insisted on it.
    const std::string refusal = readRefusal(key);
    if (!refusal.empty()) {
        msgBox(parent, QString::fromStdString(refusal));
        return res;
    }

    // These were filled for the checks above; a loaded GPS file leaves them empty, while kmlpath
    // keeps the folder.
    info.imagename.clear();
    info.completerfilename.clear();
    info.projdir.clear();
    res.status = kGpsLoaded;
    pumpEvents();
    info.epsgcode = "4326";
    res.enableTransform = true;
    res.outcome = GpsOpenResult::Outcome::Loaded;
    return res;
}

} // namespace orv
