#include "gpsopen.h"

#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "common/seams.h"
#include "gpsformats.h"

namespace orv {

const char* const kGpsLoaded = "GPS file loaded...";
const char* const kGpsNoKmlImport = "KML Import is not supported Yet!";
const char* const kGpsNoSpaces = "Please Do not use spaces in the file name!";

GpsOpenResult openGpsFile(QWidget* parent, OpenDialogMemory& memory, DatasetInfo& info,
                          const std::function<void()>& resetWindow) {
    GpsOpenResult res;
    const auto& list = GpsFormatFilter();
    int index = memory.filterIndex;
    const QString chosen =
        Dialogs::instance().openFile(parent, QStringLiteral("Open GPS File"), memory.dir, qtFilterList(list), &index);
    if (index >= 0) memory.filterIndex = index;
    if (chosen.isEmpty()) return res;  // the loaded dataset stays as it was

    const std::string file = chosen.toStdString();
    memory.dir = QString::fromStdString(GetDir(file));
    if (resetWindow) resetWindow();
    res.outcome = GpsOpenResult::Outcome::Refused;

    // The format is the list entry shown when the dialog closed, whatever
    // the file's extension.
    const int key = filterKey(list, index);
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
        msgBox(parent, QString::fromLatin1(kGpsNoSpaces));
        return res;
    }

    if (key <= 0) {
        msgBox(parent, QStringLiteral("Please choose the format of the GPS file in the list of file types."));
        return res;
    }
    const std::string display = list[static_cast<size_t>(key - 1)].text;
    std::string catalogueError;
    auto format = gpsFormatCommand(key, &catalogueError);
    if (!format) {
        msgBox(parent, QString::fromStdString(catalogueError.empty()
                                                  ? "The format \"" + display + "\" is not available: the catalogue holds no gpsbabel format for it."
                                                  : catalogueError));
        return res;
    }
    const std::string refusal = gpsbabelReadRefusal(*format, display);
    if (!refusal.empty()) {
        msgBox(parent, QString::fromStdString(refusal));
        return res;
    }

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
