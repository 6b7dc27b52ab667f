// The catalogue side of the GPS road: the format behind a list position,
// and the conversion as the main window runs it.
#include "catalogue/catalogue.h"
#include "catalogue/formats.h"
#include "common/numtext.h"
#include "common/seams.h"
#include "gpsformats.h"
#include "gpskml.h"

namespace orv {

// An empty result has two meanings, told apart by error: the text is set when the catalogue can't
// be opened, and left as it was when the position has no row or its command is blank.
std::optional<std::string> gpsFormatCommand(int position, std::string* error) {
    Catalogue cat;
    if (!cat.ok()) {
        if (error) *error = cat.error();
        return std::nullopt;
    }
    auto row = cat.gpxSeek(position);
    if (!row || trim(row->command).empty()) return std::nullopt;
    return trim(row->command);
}

GpsKmlResult gpsToKml(const GpsKmlRequest& req) {
    GpsKmlResult res;
    std::string error;
    auto format = gpsFormatCommand(req.gpsid, &error);
    if (!format) {
        // No error text means the catalogue opened but holds no usable command here, which is
        // reported as NoFormat without a message.
        if (error.empty()) {
            res.outcome = GpsKmlResult::Outcome::NoFormat;
            return res;
        }
        res.message = error;
        res.status = kGpsTransformError;
        return res;
    }
    const auto& list = GpsFormatFilter();
    // Positions count from 1, so position 1 reads list[0]; a position outside the list passes an
    // empty text to the refusal check.
    const bool listed = req.gpsid >= 1 && req.gpsid <= static_cast<int>(list.size());
    const std::string refusal =
        gpsbabelReadRefusal(*format, listed ? list[static_cast<size_t>(req.gpsid - 1)].text : std::string());
    if (!refusal.empty()) return gpsTransformFailure(req.gpsfile, refusal);
    res = convertGpsWithFormat(req, *format);
    if (res.outcome == GpsKmlResult::Outcome::Done) openForUser(nullptr, QString::fromStdString(res.kmlFile));
    return res;
}

GpsKmlResult runGpsToKml(QWidget* parent, const GpsKmlStyle& style, DatasetInfo& info) {
    GpsKmlRequest req = gpsKmlRequest(info, style);
    req.replaceDocument = askUserBeforeReplacing(parent);
    GpsKmlResult res = gpsToKml(req);
    // The run is recorded whatever its outcome, and before the message box; NoFormat shows no box
    // and is left to the caller.
    recordGpsKmlRun(res, info);
    if (res.outcome == GpsKmlResult::Outcome::Failed) msgBox(parent, QString::fromStdString(res.message));
    return res;
}

} // namespace orv
