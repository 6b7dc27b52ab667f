/*
 * Converts a GPS file into a styled KML beside it. convertGpsWithFormat does the whole run: it
 * checks the input, the format and the target, has gpsbabel write a plain KML into a work folder,
 * passes that text through restyleGpsKml and writes the result last. The restyling streams the XML
 * from a reader to a writer and swaps only the content of the standard styles and the document's
 * default name. Outcomes travel in GpsKmlResult, from which recordGpsKmlRun copies the path parts
 * into the dataset description.
 */
#include "gpskml.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/runner.h"
#include "gpsformats.h"
#include "intake/outputmark.h"
#include "kmlcolor.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace orv {

const char* const kGpsTransformError = "Error 14, Unable to transform input file!";
const char* const kGpsFileAccessError =
    "File Access Error, Unable to write to media! Please make sure that you have Write access to the Target "
    "Directory!";
const char* const kGpsFinished = "Processing is finished...";

// The last two entries are not file names; gpsIconHref maps them to images of another palette
// folder, so a new entry without a file needs a case there too.
const std::vector<std::string>& gpsIconNames() {
    static const std::vector<std::string> names = {
        "icon9l.png",  "icon0l.png",  "icon1.png",   "icon10.png",  "icon10l.png", "icon11.png",  "icon11l.png",
        "icon12.png",  "icon12l.png", "icon13.png",  "icon13l.png", "icon14.png",  "icon14l.png", "icon15.png",
        "icon15l.png", "icon16.png",  "icon16l.png", "icon17.png",  "icon17l.png", "icon18.png",  "icon19.png",
        "icon1l.png",  "icon2.png",   "icon20.png",  "icon21.png",  "icon22.png",  "icon23.png",  "icon24.png",
        "icon24l.png", "icon25.png",  "icon25l.png", "icon26.png",  "icon27.png",  "icon28.png",  "icon29.png",
        "icon2l.png",  "icon3.png",   "icon30.png",  "icon31.png",  "icon32.png",  "icon33.png",  "icon34.png",
        "icon35.png",  "icon36.png",  "icon37.png",  "icon38.png",  "icon39.png",  "icon3l.png",  "icon4.png",
        "icon40.png",  "icon41.png",  "icon42.png",  "icon43.png",  "icon44.png",  "icon45.png",  "icon46.png",
        "icon47.png",  "icon48.png",  "icon49.png",  "icon4l.png",  "icon5.png",   "icon50.png",  "icon51.png",
        "icon52.png",  "icon53.png",  "icon54.png",  "icon55.png",  "icon56.png",  "icon57.png",  "icon58.png",
        "icon59.png",  "icon5l.png",  "icon6.png",   "icon60.png",  "icon61.png",  "icon62.png",  "icon63.png",
        "icon6l.png",  "icon7.png",   "icon7l.png",  "icon8.png",   "icon8l.png",  "icon9.png",   "icon0.png",
        "track",       "waypoint",
    };
    return names;
}

// The position runs against the scale: 0 gives 4, 25 gives 1.5, 30 gives 1 and 40 gives 0.
// Dividing by 10.0 keeps the tenths.
std::string gpsScaleText(int position) { return fmtG15((40 - position) / 10.0); }

// The position counts transparency, so it is turned round: 0 becomes "100" and 30 becomes "70".
std::string gpsOpacityText(int position) { return std::to_string(100 - position); }

std::string gpsKmlColor(const GpsColor& c, const std::string& opacityText) {
    return KmlColor(c.red, c.green, c.blue, VbVal(opacityText));
}

std::string gpsIconHref(const std::string& paletteBase, const std::string& iconName) {
    if (iconName == "track") return paletteBase + "/mapfiles/kml/pal4/icon60.png";
    if (iconName == "waypoint") return paletteBase + "/mapfiles/kml/pal4/icon61.png";
    return paletteBase + "/mapfiles/kml/pal3/" + iconName;
}

// The ini file is found through the organisation and application names, so both must be set before
// this is called. A missing key gives an empty text, which leaves the choice to restyleGpsKml.
std::string gpsIconPaletteSetting() {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                QCoreApplication::applicationName());
    return s.value(QStringLiteral("Settings/IconPaletteUrl")).toString().trimmed().toStdString();
}

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The palette address gpsbabel's own icon references use: the text before
// "/mapfiles/kml/" of the first href that holds it.
std::string paletteBaseOf(const std::string& kml) {
    const std::string marker = "/mapfiles/kml/";
    size_t pos = 0;
    while ((pos = kml.find("<href>", pos)) != std::string::npos) {
        // Steps over the six characters of "<href>", so that pos is at the start of the address
        // and the next search cannot find the same tag again.
        pos += 6;
        size_t end = kml.find("</href>", pos);
        if (end == std::string::npos) break;
        std::string href = trim(kml.substr(pos, end - pos));
        size_t m = href.find(marker);
        if (m != std::string::npos) return href.substr(0, m);
        pos = end;
    }
    return "";
}

// Drops a namespace prefix, so "kml:Style" and "Style" are treated alike. The reader runs without
// namespace processing and does not split the names itself.
std::string localName(const QStringView qualified) {
    QString s = qualified.toString();
    int colon = s.lastIndexOf(QLatin1Char(':'));
    return (colon >= 0 ? s.mid(colon + 1) : s).toStdString();
}

// Indented element lines of the replacement styles.
void startLine(QXmlStreamWriter& w, const char* indent, const char* name) {
    // The writer's automatic formatting is off, so the line break and the indent have to be
    // written as text before the tag.
    w.writeCharacters(QString::fromLatin1("\n") + QLatin1String(indent));
    w.writeStartElement(QLatin1String(name));
}
void endLine(QXmlStreamWriter& w, const char* indent) {
    w.writeCharacters(QString::fromLatin1("\n") + QLatin1String(indent));
    w.writeEndElement();
}
void textLine(QXmlStreamWriter& w, const char* indent, const char* name, const std::string& value) {
    w.writeCharacters(QString::fromLatin1("\n") + QLatin1String(indent));
    w.writeTextElement(QLatin1String(name), q(value));
}

// A block of a colour and a scale (or width) element.
void colourBlock(QXmlStreamWriter& w, const char* indent, const char* name, const char* inner,
                 const std::string& colour, const char* sizeName, const std::string& size) {
    // The element is left open on purpose: iconAndLabel still adds the Icon element to IconStyle.
    // Each caller must close it with endLine, or the following tags nest wrongly.
    startLine(w, indent, name);
    textLine(w, inner, "color", colour);
    textLine(w, inner, sizeName, size);
}

void iconAndLabel(QXmlStreamWriter& w, const GpsKindStyle& k, const std::string& palette) {
    colourBlock(w, "    ", "IconStyle", "        ", gpsKmlColor(k.iconColor, k.iconOpacity), "scale", k.iconScale);
    startLine(w, "        ", "Icon");
    textLine(w, "            ", "href", gpsIconHref(palette, k.iconName));
    endLine(w, "        ");
    endLine(w, "    ");
    colourBlock(w, "    ", "LabelStyle", "        ", gpsKmlColor(k.labelColor, k.labelOpacity), "scale", k.labelScale);
    endLine(w, "    ");
    // This break stands before the closing Style tag, which restyleGpsKml writes, and puts that
    // tag on a line of its own.
    w.writeCharacters(QStringLiteral("\n "));
}

void lineBlock(QXmlStreamWriter& w, const GpsLineStyle& l) {
    colourBlock(w, "         ", "LineStyle", "             ", gpsKmlColor(l.color, l.opacity), "width", l.width);
    endLine(w, "         ");
    w.writeCharacters(QStringLiteral("\n     "));
}

// Writes the replacement content of a style id; false for an id that is
// not one of gpsbabel's seven standard styles.
bool writeStyleContent(QXmlStreamWriter& w, const std::string& idLower, const GpsKmlStyle& st,
                       const std::string& palette) {
    // The normal and the highlighted style of a kind get the same content, so the look does not
    // change under the pointer. For an unknown id nothing may be written before false is returned,
    // because the caller then copies the style's own children.
    if (idLower == "waypoint_n" || idLower == "waypoint_h") iconAndLabel(w, st.waypoint, palette);
    else if (idLower == "route_n" || idLower == "route_h") iconAndLabel(w, st.route, palette);
    else if (idLower == "track_n" || idLower == "track_h") iconAndLabel(w, st.track, palette);
    else if (idLower == "linestyle") lineBlock(w, st.line);
    else return false;
    return true;
}

void copyStartElement(QXmlStreamWriter& w, const QXmlStreamReader& r) {
    w.writeStartElement(r.qualifiedName().toString());
    // Without namespace processing the xmlns declarations are ordinary attributes, so this loop
    // carries them over too, and prefixed names stay bound in the copy.
    for (const QXmlStreamAttribute& a : r.attributes()) w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Every LF becomes CR LF, as in every text file the program writes.
std::string toCrLf(const QByteArray& bytes) {
    std::string out;
    out.reserve(static_cast<size_t>(bytes.size()) + static_cast<size_t>(bytes.size()) / 16);
    for (char c : bytes) {
        // A CR already there is dropped and written anew with its LF, so "a\r\nb\n" becomes
        // "a\r\nb\r\n" and no CR is doubled.
        if (c == '\n') out += "\r\n";
        else if (c != '\r') out += c;
    }
    return out;
}

bool readWhole(const std::string& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    bytes.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    // On false, bytes may hold the part read so far.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace

// Copies the document event by event, so whatever is not replaced keeps its order and content.
// kmlOut is assigned only on success; on failure it keeps its old value and error, when given,
// receives the reason.
bool restyleGpsKml(const std::string& kmlIn, const GpsKmlStyle& style, const std::string& docName,
                   const std::string& paletteBase, std::string& kmlOut, std::string* error) {
    const std::string palette = paletteBase.empty() ? paletteBaseOf(kmlIn) : paletteBase;
    QXmlStreamReader r(QByteArray::fromStdString(kmlIn));
    r.setNamespaceProcessing(false);
    QByteArray outBytes;
    QXmlStreamWriter w(&outBytes);
    w.setAutoFormatting(false);
    // Holds only elements whose end tag will come through the loop. Those consumed whole, a
    // replaced Style or a document's name, are not pushed, since their end never reaches the
    // EndElement case.
    std::vector<std::string> path; // local names of the open elements
    bool sawRoot = false;

    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0") : r.documentVersion().toString());
            w.writeCharacters(QStringLiteral("\n"));
            break;
        case QXmlStreamReader::StartElement: {
            sawRoot = true;
            const std::string name = localName(r.qualifiedName());
            if (name == "Style") {
                // The id is compared in lower case; a Style without one gives an empty text,
                // matches nothing and is copied as it is.
                const std::string id = toLower(r.attributes().value(QStringLiteral("id")).toString().toStdString());
                // The start tag is written before the id is judged, because it is the same either
                // way: the id must survive for the styleUrl references to keep working.
                copyStartElement(w, r);
                if (writeStyleContent(w, id, style, palette)) {
                    // Moves the reader past the old children and the end tag, so the writer has to
                    // close the element itself. On a read error the break leaves only the switch;
                    // atEnd is then true and the loop stops.
                    r.skipCurrentElement();
                    if (r.hasError()) break;
                    w.writeEndElement();
                    break;
                }
                path.push_back(name);
                break;
            }
            // Only a name directly inside Document counts. Within a Placemark the top of path is
            // "Placemark", so names of waypoints and tracks are left alone.
            if (name == "name" && !path.empty() && path.back() == "Document") {
                copyStartElement(w, r);
                QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                if (r.hasError()) break;
                // Only gpsbabel's default title gives way to the file's base name; a title taken
                // from the GPS data is kept.
                w.writeCharacters(text == QStringLiteral("GPS device") ? q(docName) : text);
                w.writeEndElement();
                break;
            }
            copyStartElement(w, r);
            path.push_back(name);
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            if (!path.empty()) path.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // A CDATA section is written back as one; as plain characters its markup would be
            // escaped, which reads the same but changes the text of the file.
            if (r.isCDATA()) w.writeCDATA(r.text().toString());
            else w.writeCharacters(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(r.processingInstructionTarget().toString(),
                                         r.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
            w.writeDTD(r.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            w.writeEntityReference(r.name().toString());
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        default:
            break;
        }
    }
    // A document broken off halfway has already filled outBytes in part, so the error is tested
    // before anything is handed out.
    if (r.hasError() || !sawRoot) {
        if (error) {
            *error = r.hasError() ? "The KML written by gpsbabel cannot be read: " + r.errorString().toStdString() +
                                        " (line " + std::to_string(r.lineNumber()) + ")"
                                  : std::string("The KML written by gpsbabel is empty.");
        }
        return false;
    }
    if (!outBytes.endsWith('\n')) outBytes.append('\n');
    kmlOut = toCrLf(outBytes);
    return true;
}

namespace {
// Failures name the GPS file (and the file that could not be written), as
// the raster and vector roads name theirs.
GpsKmlResult& fileAccessFailure(GpsKmlResult& res, const std::string& what) {
    // Unlike transformFailure this also sets resetWindow. In both, status keeps the fixed text
    // while message adds the details, and res is returned so that the caller can leave in one
    // statement.
    res.outcome = GpsKmlResult::Outcome::Failed;
    res.message = std::string(kGpsFileAccessError) + "\n" + what;
    res.status = kGpsFileAccessError;
    res.resetWindow = true;
    return res;
}

GpsKmlResult& transformFailure(GpsKmlResult& res, const std::string& gpsfile, const std::string& why) {
    res.outcome = GpsKmlResult::Outcome::Failed;
    res.message = std::string(kGpsTransformError) + "\nThe GPS file " + gpsfile + " could not be converted.";
    if (!why.empty()) res.message += "\n" + why;
    res.status = kGpsTransformError;
    return res;
}
} // namespace

// Gives callers without a conversion under way the same wording as convertGpsWithFormat; the path
// parts of the result are not filled in.
GpsKmlResult gpsTransformFailure(const std::string& gpsfile, const std::string& why) {
    GpsKmlResult res;
    return transformFailure(res, gpsfile, why);
}

// paletteBase and replaceDocument are not set here. With an empty paletteBase the conversion takes
// the address from the settings.
GpsKmlRequest gpsKmlRequest(const DatasetInfo& info, const GpsKmlStyle& style) {
    GpsKmlRequest req;
    req.gpsfile = info.gpsfile;
    req.gpsid = static_cast<int>(VbVal(info.gpsid));
    req.style = style;
    return req;
}

void recordGpsKmlRun(const GpsKmlResult& result, DatasetInfo& info) {
    // Failed and declined runs are recorded too, as long as the path could be split; only a
    // missing format or an invalid path leaves info as it was.
    if (result.outcome == GpsKmlResult::Outcome::NoFormat || !result.parts.valid) return;
    info.projdir = result.parts.dir;
    info.kmlpath = result.parts.dir;
    info.imagename = result.parts.imagename;
    info.completerfilename = displayFileName(result.parts.completerfilename);
}

// The checks run before gpsbabel is started, and the target is written only after the restyling
// has succeeded, so the earlier failures leave an existing document untouched.
GpsKmlResult convertGpsWithFormat(const GpsKmlRequest& req, const std::string& gpsbabelFormat) {
    GpsKmlResult res;
    res.parts = GetProjDir(req.gpsfile);
    if (!res.parts.valid || res.parts.completerfilename.empty()) {
        res.message = "No GPS file is loaded.";
        res.status = kGpsTransformError;
        return res;
    }
    // An empty folder part is taken as the root directory; otherwise the access test and the
    // working folder below would get an empty path.
    const std::string dir = res.parts.dir.empty() ? std::string("/") : res.parts.dir;
    const std::string base = res.parts.imagename;
    const std::string resultKml = joinPath(dir, base + ".kml");
    // For "/data/trip.kml" the base name is "trip" and the result would be "/data/trip.kml" again,
    // so the input would be lost.
    if (resultKml == req.gpsfile) {
        res.message = "The GPS file " + req.gpsfile +
                      " would be overwritten by its own KML. Please choose a file that is not KML.";
        res.status = kGpsTransformError;
        return res;
    }
    if (!FileExists(req.gpsfile)) return transformFailure(res, req.gpsfile, "The file does not exist.");

    // gpsbabel writes an empty KML for a format it cannot read.
    const std::string refusal = gpsbabelReadRefusal(gpsbabelFormat, "");
    if (!refusal.empty()) return transformFailure(res, req.gpsfile, refusal);

    if (::access(dir.c_str(), W_OK) != 0)
        return fileAccessFailure(res, "The folder " + dir + " of the GPS file " + req.gpsfile + " cannot be written.");
    // Any question about an existing document is put here, before the conversion, so a refusal
    // costs no gpsbabel run. Declining is an outcome of its own and shows "..." instead of an
    // error in the status.
    const WayCheck way = checkOutputs({{resultKml, PlannedOutput::Kind::Document, ""}}, req.gpsfile, req.replaceDocument);
    if (!way.ok) {
        res.outcome = way.declined ? GpsKmlResult::Outcome::Declined : GpsKmlResult::Outcome::Failed;
        res.message = way.message;
        res.status = way.declined ? "..." : kGpsTransformError;
        return res;
    }

    // gpsbabel's own KML is an intermediate: it goes to a private work
    // folder (fresh, so nothing older passes for this run's output), never
    // beside the GPS file, where a file of the user's may bear its name.
    const std::string root = privateWorkRoot();
    WorkFolder work(root);
    if (!work.ok()) return transformFailure(res, req.gpsfile, workFolderError(root));
    const std::string babelKml = work.file(base + "t.kml");

    // The input goes by its own name, relative to the GPS file's folder;
    // "./" keeps a name from being read as an option or as standard input.
    // Waypoints, routes and tracks are all read; "-w" comes last so that a
    // format that holds plain points (universal CSV) reads them as waypoints.
    ToolCommand cmd{"gpsbabel",
                    {"-p", "", "-t", "-r", "-w", "-i", gpsbabelFormat, "-f", "./" + res.parts.completerfilename, "-o",
                     "kml", "-F", babelKml},
                    ""};
    RunResult run = WriteRunBat(dir, {cmd}, Preamble::Short);
    // A successful run is not enough: the file must exist as well. run.message is used only for a
    // failed run; the other case needs a text of its own.
    if (!run.ok || !FileExists(babelKml))
        return transformFailure(res, req.gpsfile, run.ok ? std::string("gpsbabel wrote no KML.") : run.message);

    std::string in, out, err;
    if (!readWhole(babelKml, in))
        return fileAccessFailure(res, "The KML that gpsbabel wrote of " + req.gpsfile + " cannot be read.");
    // The request's address comes first, then the setting; if both are empty, restyleGpsKml takes
    // the one found in gpsbabel's own icon references.
    const std::string palette = req.paletteBase.empty() ? gpsIconPaletteSetting() : req.paletteBase;
    if (!restyleGpsKml(in, req.style, base, palette, out, &err)) return transformFailure(res, req.gpsfile, err);
    // The whole document is ready in memory by now. e lives only for this statement and carries
    // the error number from the write into the message.
    if (int e = 0; !writeFileAtomic(resultKml, withKmlMark(out, req.gpsfile), &e))
        return fileAccessFailure(res, cannotWriteText(resultKml + ", the document of " + req.gpsfile, e) + ".");
    pumpEvents();
    res.outcome = GpsKmlResult::Outcome::Done;
    res.status = kGpsFinished;
    res.kmlFile = resultKml;
    return res;
}

} // namespace orv
