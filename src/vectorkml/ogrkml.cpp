/*
 * Reads the plain KML as an XML stream and writes it out again in the program's own layout,
 * holding a single source placemark at a time. The streaming readOgrKml builds a placemark from
 * its tags and hands it to a callback; in RewriteOgrKml that callback has Writer turn the parts
 * into text, which goes to the output file and to a KmlMarker alike. The order is fixed:
 * declaration and header, placemarks, closing tags, then the mark that the marker yields. An error
 * on the way leaves an earlier target as it was, because the new file takes its place only at the
 * final commit.
 */
#include "ogrkml.h"

#include "common/numtext.h"
#include "common/paths.h"
#include "common/xmltext.h"
#include "intake/outputmark.h"

#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cctype>

namespace orv {

// The trailing slash matters, since the header appends the icon file name directly. The extern
// declaration in the header gives this constant external linkage; a const at namespace scope would
// otherwise be local to this file.
const char* const kIconPaletteUrl = "http://maps.google.com/mapfiles/kml/pal3/";

namespace {

const char* const CRLF = "\r\n";

// Cuts the text of a coordinates element at white space: "1,2,0", a line break and "3,4,0" give
// two tuples, and blank text gives an empty list. Tuples stay text, so their digits reach the
// output unrounded.
std::vector<std::string> splitTuples(const QString& text) {
    std::vector<std::string> out;
    const std::string t = text.toStdString();
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && isAsciiSpace(t[i])) ++i;
        size_t j = i;
        while (j < t.size() && !isAsciiSpace(t[j])) ++j;
        // White space at the end of the text leaves j equal to i; the test keeps that from adding
        // an empty tuple.
        if (j > i) out.push_back(t.substr(i, j - i));
        i = j;
    }
    return out;
}

// Attributes shown in an old-layout description: <b>field:</b> <i>value</i>.
void attributesFromDescription(const std::string& desc, OgrKmlPlacemark& pm) {
    // Both captures stop at the next "<", so a value with markup inside is not recognised. The
    // field capture may itself hold a colon, because only the one right before the closing tag
    // ends it.
    static const QRegularExpression re(QStringLiteral("<b>([^<]*):</b>\\s*<i>([^<]*)</i>"));
    auto it = re.globalMatch(QString::fromStdString(desc));
    while (it.hasNext()) {
        auto m = it.next();
        pm.attributes.emplace_back(m.captured(1).toStdString(), m.captured(2).toStdString());
    }
}

} // namespace

namespace {
// Completes a placemark once its end tag was read.
void finish(OgrKmlPlacemark& p) {
    // The description is searched only when no SimpleData or Data element supplied attributes;
    // otherwise the same fields could be listed twice.
    if (p.attributes.empty() && !p.description.empty()) attributesFromDescription(p.description, p);
    // polygons without any ring are no parts
    std::vector<OgrKmlPart> parts;
    // Points and lines whose coordinates were absent or blank drop out here as well. Writer relies
    // on this: it reads rings[0] of a point or line without a test of its own.
    for (auto& part : p.parts)
        if (!part.rings.empty() && !part.rings.front().empty()) parts.push_back(std::move(part));
    p.parts = std::move(parts);
}
} // namespace

// Collects what the streaming overload delivers. A file that breaks off half way gives an empty
// list, not the placemarks read before the error.
bool readOgrKml(const std::string& path, std::vector<OgrKmlPlacemark>& placemarks, std::string& error) {
    placemarks.clear();
    const bool ok = readOgrKml(path, [&](OgrKmlPlacemark&& p) { placemarks.push_back(std::move(p)); }, error);
    if (!ok) placemarks.clear();
    return ok;
}

// Walks the file token by token and keeps a stack of open elements, which tells the name of a
// placemark from the name of a folder or document. When an error is found late, onPlacemark has
// already received the placemarks before it, so a caller that gets false has to discard them
// itself.
bool readOgrKml(const std::string& path, const std::function<void(OgrKmlPlacemark&&)>& onPlacemark,
                std::string& error) {
    // Reused for every placemark: moved out at the end tag, and assigned afresh at the next start
    // tag, which makes the moved-from object usable again.
    OgrKmlPlacemark current;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        error = "Cannot open " + path + ": " + f.errorString().toStdString();
        return false;
    }
    QXmlStreamReader xml(&f);
    // With namespace processing off, a prefix that was never declared is no error and names arrive
    // as written; local() then reduces "ogr:name" to "name".
    xml.setNamespaceProcessing(false);
    // Null outside a Placemark. The branches below test it first, so names and geometry elsewhere
    // in the document are passed over.
    OgrKmlPlacemark* pm = nullptr;
    // Points into pm->parts, where a push_back may move the elements. It is therefore set again
    // after each push_back and never kept across one.
    OgrKmlPart* part = nullptr;      // part being read
    bool polygonOpen = false;        // inside a Polygon / MultiPolygon
    std::vector<QString> stack;      // local names of the open elements
    std::string dataName;            // name of the <Data> element being read
    auto local = [](QStringView qname) {
        int c = qname.lastIndexOf(u':');
        return c >= 0 ? qname.mid(c + 1).toString() : qname.toString();
    };
    // Start tags are pushed after the branches below have run, so during those branches the top of
    // the stack is the parent of the element just read.
    auto parentIs = [&](const char* n) { return !stack.empty() && stack.back() == QLatin1String(n); };
    while (!xml.atEnd()) {
        auto tok = xml.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            const QString n = local(xml.qualifiedName());
            if (n == QLatin1String("Placemark")) {
                current = OgrKmlPlacemark();
                pm = &current;
                part = nullptr;
                polygonOpen = false;
            } else if (pm && n == QLatin1String("name") && parentIs("Placemark")) {
                // readElementText also consumes the end tag, so the EndElement branch never sees
                // it. The continue skips the push for the same reason; without it the stack would
                // keep a name that nothing pops.
                pm->name = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
                continue;
            } else if (pm && n == QLatin1String("description") && parentIs("Placemark")) {
                pm->description = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
                continue;
            } else if (pm && n == QLatin1String("SimpleData")) {
                // The field name is fetched first because readElementText moves the reader past
                // the start tag that holds it.
                const std::string field = xml.attributes().value(QLatin1String("name")).toString().toStdString();
                pm->attributes.emplace_back(field, xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
                continue;
            } else if (pm && n == QLatin1String("value") && parentIs("Data")) {
                // <Data name="f"><value>v</value></Data>
                pm->attributes.emplace_back(dataName, xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
                continue;
            } else if (pm && n == QLatin1String("Data")) {
                // Remembered until the nested value element arrives. A Data element without a
                // value adds no attribute.
                dataName = xml.attributes().value(QLatin1String("name")).toString().toStdString();
            } else if (pm && n == QLatin1String("Point")) {
                // The part starts without rings and gets its tuples at the coordinates element.
                // Several points inside one placemark become several parts.
                pm->parts.push_back({OgrKmlPart::Point, {}});
                part = &pm->parts.back();
                polygonOpen = false;
            } else if (pm && n == QLatin1String("LineString")) {
                pm->parts.push_back({OgrKmlPart::Line, {}});
                part = &pm->parts.back();
                polygonOpen = false;
            } else if (pm && (n == QLatin1String("Polygon") || n == QLatin1String("MultiPolygon"))) {
                // The part is created at the outer boundary, not here. Until then part stays null,
                // so coordinates met earlier have nowhere to go and are dropped.
                polygonOpen = true;
                part = nullptr;
            } else if (pm && n == QLatin1String("outerBoundaryIs")) {
                // every outer ring starts a polygon of its own
                pm->parts.push_back({OgrKmlPart::Polygon, {}});
                part = &pm->parts.back();
                polygonOpen = true;
            } else if (pm && n == QLatin1String("coordinates")) {
                auto tuples = splitTuples(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                // Reading the text did not touch the stack, so its top is still the element around
                // the coordinates.
                const bool inRing = parentIs("LinearRing");
                // An innerBoundaryIs has no branch of its own: its ring is appended to the part
                // that the last outer boundary opened. One outer and two inner boundaries thus
                // give one part with rings 0, 1 and 2.
                if (inRing && polygonOpen && part && part->kind == OgrKmlPart::Polygon) {
                    part->rings.push_back(std::move(tuples));
                } else if (!inRing && part && part->kind != OgrKmlPart::Polygon && part->rings.empty()) {
                    // A point or line takes its first coordinates element; a second one inside the
                    // same element is ignored because rings is no longer empty.
                    part->rings.push_back(std::move(tuples));
                }
                continue;
            }
            // Reached only by elements whose end tag is still to come, so each push is matched by
            // the pop in the EndElement branch.
            stack.push_back(n);
        } else if (tok == QXmlStreamReader::EndElement) {
            const QString n = local(xml.qualifiedName());
            if (!stack.empty()) stack.pop_back();
            if (n == QLatin1String("Placemark") && pm) {
                // finish() has to run before the hand-over, as the callback takes the placemark
                // away. Clearing pm afterwards keeps content between two placemarks out of the
                // moved-from object.
                finish(current);
                onPlacemark(std::move(current));
                pm = nullptr;
                part = nullptr;
            } else if (n == QLatin1String("Point") || n == QLatin1String("LineString")) {
                part = nullptr;
            } else if (n == QLatin1String("Polygon") || n == QLatin1String("MultiPolygon")) {
                polygonOpen = false;
                part = nullptr;
            }
        }
    }
    // atEnd() is true after an error as well as at the end of the document, so leaving the loop
    // does not prove that the file was complete. A truncated file ends up here.
    if (xml.hasError()) {
        error = "The KML file " + path + " is malformed (line " + std::to_string(xml.lineNumber()) + "): " +
                xml.errorString().toStdString();
        return false;
    }
    return true;
}
// Leaves the kml element open; whoever uses it has to append the closing tag.
std::string kmlDeclaration() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + CRLF + "<kml xmlns=\"" + kKml21Namespace + "\">" + CRLF;
}

// The bounds are formatted as numbers, while the four level of detail limits are texts that go in
// as given, apart from escaping. Whether the extent is worth a Region is decided by the caller.
std::string kmlRegionBlock(double north, double south, double east, double west, const std::string& minLod,
                           const std::string& maxLod, const std::string& minFade, const std::string& maxFade) {
    std::string s;
    auto line = [&](const std::string& l) { s += l + CRLF; };
    line("    <Region>");
    line("        <LatLonAltBox>");
    line("            <north>" + fmtG15(north) + "</north>");
    line("        <south>" + fmtG15(south) + "</south>");
    line("        <east>" + fmtG15(east) + "</east>");
    line("        <west>" + fmtG15(west) + "</west>");
    line("        </LatLonAltBox>");
    line("        <Lod>");
    line("            <minLodPixels>" + xmlEscape(minLod) + "</minLodPixels>");
    line("            <maxLodPixels>" + xmlEscape(maxLod) + "</maxLodPixels>");
    line("            <minFadeExtent>" + xmlEscape(minFade) + "</minFadeExtent>");
    line("            <maxFadeExtent>" + xmlEscape(maxFade) + "</maxFadeExtent>");
    line("        </Lod>");
    line("    </Region>");
    return s;
}

namespace {

// Turns options and placemarks into KML text and does no file access. It keeps a reference to the
// options, which therefore have to outlive it. No method changes the object; the running placemark
// count belongs to the caller.
class Writer {
public:
    explicit Writer(const KmlRewriteOptions& o) : o_(o) {}

    // Opens Document and Folder and leaves both open for the placemarks; RewriteOgrKml writes the
    // closing tags. classLayout changes nothing but white space, so both layouts carry the same
    // content.
    std::string header() const {
        const bool c = o_.classLayout;
        std::string s;
        auto line = [&](const std::string& l) { s += l + CRLF; };
        const std::string ls = c ? "         " : "    ";          // line style tags
        const std::string lc = c ? "             " : "         ";   // line colour
        const std::string lw = c ? "             " : "          ";  // line width
        line("<Document>");
        line("   <Style id=\"FEATURES\">");
        line("    <IconStyle>");
        line("        <color>" + xmlEscape(o_.iconColor) + "</color>");
        line("        <scale>" + xmlEscape(o_.iconScale) + "</scale>");
        line("        <Icon>");
        line("            <href>" + xmlEscape(std::string(kIconPaletteUrl) + o_.iconFile) + "</href>");
        line("        </Icon>");
        line("    </IconStyle>");
        line("    <LabelStyle>");
        line("        <color>" + xmlEscape(o_.labelColor) + "</color>");
        line("        <scale>" + xmlEscape(o_.labelScale) + "</scale>");
        line("    </LabelStyle>");
        // Both styles get the same LineStyle, for lines in FEATURES and for polygon outlines in
        // PFEATURES. The second pass first closes one style and opens the other, so the PolyStyle
        // after the loop lands in PFEATURES alone.
        for (int style = 0; style < 2; ++style) {
            if (style == 1) {
                line("   </Style>");
                line("   <Style id=\"PFEATURES\">");
            }
            line(ls + "<LineStyle>");
            line(lc + "<color>" + xmlEscape(o_.lineColor) + "</color>");
            line(lw + "<width>" + xmlEscape(o_.lineWidth) + "</width>");
            line(ls + "</LineStyle>");
        }
        line("    <PolyStyle>");
        line((c ? "               " : "        ") + std::string("<color>") + xmlEscape(o_.areaColor) + "</color>");
        // KML draws both fill and outline by default, so just the one to switch off is written:
        // "Filled" turns the outline off, "Outlined" the fill.
        if (o_.areaType == "Filled") line((c ? "               " : "        ") + std::string("<outline>0</outline>"));
        else if (o_.areaType == "Outlined") line((c ? "                 " : "        ") + std::string("<fill>0</fill>"));
        line("        </PolyStyle>");
        line("   </Style>");
        line((c ? " " : "") + std::string("<Folder><name>") + xmlEscape(o_.folderName) + "</name>");
        if (o_.regionWanted)
            s += kmlRegionBlock(o_.north, o_.south, o_.east, o_.west, o_.minLodPixels, o_.maxLodPixels,
                                o_.minFadeExtent, o_.maxFadeExtent);
        return s;
    }

    // Clamping is KML's default, so that mode needs no altitudeMode element. The texts are
    // compared exactly, upper and lower case included, and a text that matches none of the three
    // gives an empty block.
    std::string altitude(const std::string& indent) const {
        std::string s;
        const std::string ex = indent + "<extrude>" + std::to_string(o_.extrude) + "</extrude>" + CRLF;
        if (o_.altitudeMode == "Clamped to ground") s = ex;
        else if (o_.altitudeMode == "Relative To Ground")
            s = ex + indent + "<altitudeMode>relativeToGround</altitudeMode>" + CRLF;
        else if (o_.altitudeMode == "Absolute")
            s = indent + "<altitudeMode>absolute</altitudeMode>" + CRLF;
        return s;
    }

    // The height of every vertex of this placemark; empty: tuples unchanged.
    std::string heightFor(const OgrKmlPlacemark& pm) const {
        if (!o_.heightOn) return {};
        // An empty result tells coords() to leave the tuples alone, so a constant height of zero
        // has to be returned as text and not as an empty string.
        if (!o_.heightFromAttribute) return fmtG15(VbVal(o_.heightValue));
        if (o_.heightField == "Z-Value") return {};
        const std::pair<std::string, std::string>* hit = nullptr;
        // An exact name wins over one that differs in case: with the fields "Height" and "HEIGHT",
        // a heightField of "HEIGHT" takes the second although it comes later.
        for (auto& a : pm.attributes)
            if (a.first == o_.heightField) { hit = &a; break; }
        if (!hit)
            for (auto& a : pm.attributes)
                if (iequals(a.first, o_.heightField)) { hit = &a; break; }
        // a feature without the value stands at 0, never at its neighbour's height
        return fmtG15(hit ? VbVal(hit->second) : 0.0);
    }

    // Joins the tuples with single blanks. A given height replaces the third number or is added as
    // one: with h "12", both "7.1,50.2,3" and "7.1,50.2" become "7.1,50.2,12".
    static std::string coords(const std::vector<std::string>& tuples, const std::string& h) {
        std::string s;
        for (const auto& t : tuples) {
            if (!s.empty()) s += ' ';
            if (h.empty()) {
                s += t;
            } else {
                size_t c1 = t.find(',');
                size_t c2 = c1 == std::string::npos ? std::string::npos : t.find(',', c1 + 1);
                s += (c2 == std::string::npos ? t : t.substr(0, c2)) + "," + h;
            }
        }
        return xmlEscape(s);
    }

    // Attributes win over the description that was read. Their names and values are escaped
    // although they go into CDATA, because the viewer shows the text as HTML; the description as
    // read goes in unescaped, since it may hold markup already.
    static std::string description(const OgrKmlPlacemark& pm) {
        std::string text;
        if (!pm.attributes.empty()) {
            for (auto& a : pm.attributes)
                text += "<b>" + xmlEscape(a.first) + ":</b> <i>" + xmlEscape(a.second) + "</i> <br>";
        } else {
            text = pm.description;
        }
        if (text.empty()) return {};
        // keep the text inside one CDATA section even if it holds its end marker
        std::string safe;
        size_t from = 0, at;
        // The end marker is split after its two brackets: "a]]>b" becomes one section with "a]]"
        // and a second with ">b", which a parser joins to the text it was. from then skips the
        // marker's three characters.
        while ((at = text.find("]]>", from)) != std::string::npos) {
            safe += text.substr(from, at - from) + "]]]]><![CDATA[>";
            from = at + 3;
        }
        safe += text.substr(from);
        return "   <description><![CDATA[" + safe + "]]></description>" + CRLF;
    }

    // Writes one part as a placemark of its own. Name, description and height come from pm, so the
    // parts of a multi-part feature repeat them.
    std::string placemark(const OgrKmlPlacemark& pm, const OgrKmlPart& part, int& count) const {
        const std::string name = pm.name.empty() ? "Name" : pm.name;
        const std::string h = heightFor(pm);
        std::string s = std::string("  <Placemark><name>") + xmlEscape(name) + "</name>" + CRLF;
        s += description(pm);
        switch (part.kind) {
        case OgrKmlPart::Point:
            s += std::string("   <styleUrl>#FEATURES</styleUrl>") + CRLF;
            s += std::string("<Point>") + CRLF;
            // The altitude block has a different condition for each kind: points need heights on
            // or pointAltitudeAlways, lines follow lineAltitude alone, polygons follow heightOn
            // alone.
            if (o_.heightOn || o_.pointAltitudeAlways) s += altitude("");
            s += "<coordinates>" + coords(part.rings[0], h) + "</coordinates>" + CRLF;
            s += std::string("</Point>") + CRLF;
            break;
        case OgrKmlPart::Line:
            s += std::string("   <styleUrl>#FEATURES</styleUrl>") + CRLF;
            s += std::string("         <LineString>") + CRLF;
            if (o_.lineAltitude) s += altitude("             ");
            s += "         <coordinates>" + coords(part.rings[0], h) + "</coordinates>" + CRLF;
            s += std::string("         </LineString>") + CRLF;
            break;
        case OgrKmlPart::Polygon:
            s += std::string("   <styleUrl>#PFEATURES</styleUrl>") + CRLF;
            s += std::string("         <Polygon>") + CRLF;
            if (o_.heightOn) s += altitude("             ");
            for (size_t r = 0; r < part.rings.size(); ++r) {
                const char* b = r == 0 ? "outerBoundaryIs" : "innerBoundaryIs";
                s += std::string("         <") + b + "><LinearRing><coordinates>" + coords(part.rings[r], h) +
                     "</coordinates></LinearRing></" + b + ">" + CRLF;
            }
            s += std::string("         </Polygon>") + CRLF;
            break;
        }
        s += std::string("  </Placemark>") + CRLF;
        ++count;
        return s;
    }

private:
    const KmlRewriteOptions& o_;
};

} // namespace

RewriteResult RewriteOgrKml(const std::string& source, const std::string& target, const KmlRewriteOptions& options) {
    RewriteResult r;
    // Tested before the output is opened, so a missing source is reported without touching the
    // target folder.
    if (!QFile::exists(QString::fromStdString(source))) {
        r.message = "Cannot open " + source + ": the file does not exist.";
        return r;
    }
    // the target replaces an earlier one only when it is complete
    QSaveFile out(QString::fromStdString(target));
    if (!out.open(QIODevice::WriteOnly)) {
        r.message = cannotWriteText(target, out.errorString().toStdString());
        return r;
    }
    Writer w(options);
    KmlMarker marker;
    // File and marker have to receive the same text in the same order. The result of write() needs
    // no test here: QSaveFile remembers a failed write and lets commit() return false.
    auto put = [&](const std::string& text) {
        out.write(text.data(), static_cast<qint64>(text.size()));
        marker.add(text);
    };
    put(kmlDeclaration() + w.header());
    const bool ok = readOgrKml(
        source,
        [&](OgrKmlPlacemark&& pm) {
            // The count goes up per part: a feature with three parts adds three, one without a
            // usable part adds none.
            for (const auto& part : pm.parts) put(w.placemark(pm, part, r.placemarks));
        },
        r.message);
    if (!ok) {
        // By now the header and perhaps some placemarks are in the temporary file; cancelling
        // discards them.
        out.cancelWriting();
        return r;
    }
    put(std::string("</Folder>") + CRLF + "</Document>" + CRLF + "</kml>" + CRLF);
    // Taken after the closing tags went through put(), so it covers them too. The mark is written
    // directly because it is not part of the text it is made from.
    const std::string mark = marker.mark(options.markInput);
    out.write(mark.data(), static_cast<qint64>(mark.size()));
    if (!out.commit()) {
        r.message = cannotWriteText(target, out.errorString().toStdString()) +
                    ". Please make sure that you have Write access to the Target Directory!";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace orv
