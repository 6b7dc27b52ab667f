// GPS files to styled KML through the real gpsbabel.
#include "vectorkml/gpsformats.h"
#include "vectorkml/gpskml.h"

#include "common/paths.h"
#include "testutil.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace orv;
using orvtest::TempDir;

namespace {

// Handed to the converter as paletteBase by convert(), so icon addresses in the result can be
// predicted: this text, then "/mapfiles/kml/", a palette folder and the icon name. Nothing here
// opens the address; it is compared as text.
const char* kPalette = "file:///srv/palette";

// Two waypoints, one route, one track.
const char* kGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="orvtest" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="47.123456789" lon="8.5"><name>Alpha</name></wpt>
  <wpt lat="-33.8765" lon="151.2093"><name>Beta &amp; Co</name></wpt>
  <rte><name>R1</name>
    <rtept lat="47.1" lon="8.5"><name>RP1</name></rtept>
    <rtept lat="47.3" lon="8.7"><name>RP2</name></rtept>
  </rte>
  <trk><name>T1</name><trkseg>
    <trkpt lat="47.0" lon="8.0"><ele>400</ele><time>2020-01-01T10:00:00Z</time></trkpt>
    <trkpt lat="47.01" lon="8.01"><ele>410</ele><time>2020-01-01T10:01:00Z</time></trkpt>
    <trkpt lat="47.02" lon="8.03"><ele>420</ele><time>2020-01-01T10:02:00Z</time></trkpt>
  </trkseg></trk>
</gpx>
)";

// The same two waypoints as universal CSV.
const char* kUnicsv = "Name,Latitude,Longitude\nAlpha,47.123456789,8.5\n\"Beta & Co\",-33.8765,151.2093\n";

// A style with a different colour in every box, so a mix-up shows.
GpsKmlStyle chosenStyle() {
    // Values not set here keep the defaults of GpsKmlStyle, and the first test relies on that: the
    // route icon is expected as icon60.png, and the waypoint, route and track labels at full
    // opacity.
    GpsKmlStyle s;
    s.waypoint.iconColor = {255, 0, 0};
    s.waypoint.iconOpacity = "50";
    s.waypoint.iconScale = "2.5";
    s.waypoint.iconName = "icon55.png";
    s.waypoint.labelColor = {0, 255, 0};
    s.waypoint.labelOpacity = "100";
    s.waypoint.labelScale = "0.7";
    s.route.iconColor = {0, 0, 255};
    s.route.iconOpacity = "0";
    s.route.labelColor = {1, 2, 3};
    s.route.labelScale = "3";
    s.track.iconColor = {16, 32, 48};
    s.track.iconOpacity = "20";
    s.track.labelColor = {200, 100, 50};
    s.track.labelScale = "0";
    // KML writes colours as alpha, blue, green, red. Yellow at 75 percent therefore becomes
    // BF00FFFF: 0.75 * 255 is 191.25, cut to 191 or BF, then 00 for blue, FF for green and FF for
    // red.
    s.line.color = {255, 255, 0};
    s.line.opacity = "75";
    s.line.width = "3.9";
    return s;
}

// What one Style element says, kept as the text in the KML so that number formats such as "2.5"
// are compared too. An empty string means that the element is absent or has no text.
struct StyleSeen {
    std::string iconColor, iconScale, href, labelColor, labelScale, lineColor, lineWidth;
};

// A small element tree read with the stream reader.
struct Node {
    std::string name, text;
    std::map<std::string, std::string> attrs;
    // Children are held by value, so a Node owns its whole subtree. Pointers from child() and
    // all() point into it and go stale when the tree is destroyed or a kids vector grows.
    std::vector<Node> kids;
    const Node* child(const std::string& n) const {
        for (auto& k : kids)
            if (k.name == n) return &k;
        return nullptr;
    }
    // Follows a path such as "IconStyle/Icon/href" from the children of this node, taking the
    // first child of the right name at each step without going back to try a later one. The result
    // is trimmed, because an element that holds other elements also collects the line breaks
    // between them. A missing step gives "", the same as an empty element.
    std::string at(const char* path) const {
        const Node* cur = this;
        for (const QString& part : QString::fromLatin1(path).split(QLatin1Char('/'))) {
            cur = cur->child(part.toStdString());
            if (!cur) return "";
        }
        return QString::fromStdString(cur->text).trimmed().toStdString();
    }
    // Collects matches depth first, this node included, so the list is in document order. Two
    // trees can therefore be compared entry by entry.
    void all(const std::string& n, std::vector<const Node*>& out) const {
        if (name == n) out.push_back(this);
        for (auto& k : kids) k.all(n, out);
    }
};

// Builds the tree with a stack of open elements: a start tag adds a child to the top node and
// becomes the new top, an end tag pops it. The empty root at the bottom stands for the document,
// and its first child is returned, so paths start below the kml element. Malformed input fails the
// running test but still returns what was read up to the error, or an empty Node.
Node parse(const std::string& bytes) {
    QXmlStreamReader r(QByteArray::fromStdString(bytes));
    Node root;
    std::vector<Node*> stack{&root};
    while (!r.atEnd()) {
        auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            Node n;
            // The name without its namespace prefix, so lookups need no knowledge of the KML
            // namespace.
            n.name = r.name().toString().toStdString();
            for (auto& a : r.attributes()) n.attrs[a.name().toString().toStdString()] = a.value().toString().toStdString();
            stack.back()->kids.push_back(n);
            // The pointer goes into the parent's kids vector, which could move its elements when
            // it grows. It grows again only when the parent is back on top, and by then this child
            // has been popped, so no pointer on the stack goes stale.
            stack.push_back(&stack.back()->kids.back());
        } else if (t == QXmlStreamReader::EndElement) {
            stack.pop_back();
        } else if (t == QXmlStreamReader::Characters) {
            // Text is appended because the reader may deliver it in several pieces, for example
            // when child elements stand in between.
            stack.back()->text += r.text().toString().toStdString();
        }
    }
    EXPECT_FALSE(r.hasError()) << "not well-formed XML: " << r.errorString().toStdString();
    return root.kids.empty() ? Node{} : root.kids.front();
}

// Maps the id of each Style element, at any depth, to its values. Ids keep their spelling, so
// "WAYPOINT_N" and "waypoint_n" are two keys. A style without an id lands under "", and of two
// with the same id the later one wins.
std::map<std::string, StyleSeen> styles(const Node& doc) {
    std::map<std::string, StyleSeen> out;
    std::vector<const Node*> list;
    doc.all("Style", list);
    for (const Node* e : list) {
        StyleSeen s;
        s.iconColor = e->at("IconStyle/color");
        s.iconScale = e->at("IconStyle/scale");
        s.href = e->at("IconStyle/Icon/href");
        s.labelColor = e->at("LabelStyle/color");
        s.labelScale = e->at("LabelStyle/scale");
        s.lineColor = e->at("LineStyle/color");
        s.lineWidth = e->at("LineStyle/width");
        out[e->attrs.count("id") ? e->attrs.at("id") : ""] = s;
    }
    return out;
}

// Returns the text untrimmed, so a comparison of two documents also notices a change of white
// space inside these elements.
std::vector<std::string> allText(const Node& doc, const char* tag) {
    std::vector<const Node*> list;
    doc.all(tag, list);
    std::vector<std::string> out;
    for (const Node* n : list) out.push_back(n->text);
    return out;
}

// Name and coordinates of the placemarks in the folder "Waypoints".
std::vector<std::pair<std::string, std::string>> waypointPlacemarks(const Node& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<const Node*> folders;
    doc.all("Folder", folders);
    for (const Node* f : folders) {
        // Route and track points have placemarks too; the folder name keeps them out, so a GPX
        // file with all three kinds can be compared with a CSV file that has waypoints alone.
        if (f->at("name") != "Waypoints") continue;
        for (auto& p : f->kids)
            if (p.name == "Placemark") out.emplace_back(p.at("name"), p.at("Point/coordinates"));
    }
    return out;
}

std::string documentName(const Node& doc) { return doc.at("Document/name"); }

// Counts matches that do not overlap, as the search goes on behind the last match. The text looked
// for must not be empty, or the search would stay where it is.
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
}

// Names the format directly instead of by its position in the format list, so these tests can also
// ask for formats that the list does not have.
GpsKmlResult convert(const std::string& path, const std::string& format, const GpsKmlStyle& style) {
    GpsKmlRequest req;
    req.gpsfile = path;
    req.style = style;
    req.paletteBase = kPalette;
    return convertGpsWithFormat(req, format);
}

} // namespace

TEST(GpsKml, GpxBecomesStyledKmlWithGpsbabelsOwnCoordinates) {
    TempDir d("orv gps");
    const std::string gpx = d.file("Trip.gpx");
    orvtest::writeFile(gpx, kGpx);
    // An earlier result at the target name, built with withKmlMark for this GPX file. The run has
    // to replace it, which shows in the document name and styles read back below.
    orvtest::writeFile(d.file("Trip.kml"), withKmlMark("an older result", gpx));
    // The user's own file under the name of gpsbabel's intermediate.
    orvtest::writeFile(d.file("Tript.kml"), "my own trip\r\n");

    GpsKmlResult r = convert(gpx, "gpx", chosenStyle());
    ASSERT_EQ(r.outcome, GpsKmlResult::Outcome::Done) << r.message;
    EXPECT_EQ(r.status, "Processing is finished...");
    EXPECT_EQ(r.kmlFile, d.file("Trip.kml"));
    EXPECT_EQ(r.parts.imagename, "Trip");
    EXPECT_EQ(r.parts.dir, d.path());
    EXPECT_EQ(orvtest::readFile(d.file("Tript.kml")), "my own trip\r\n");
    // The full folder listing proves that no intermediate or helper file stays behind. It has to
    // come before the reference run below, which adds ref.kml to the same folder.
    EXPECT_EQ(orvtest::listDir(d.path()), (std::vector<std::string>{"Trip.gpx", "Trip.kml", "Tript.kml"}));

    const std::string out = orvtest::readFile(r.kmlFile);
    EXPECT_EQ(orvtest::runProgram({"xmllint", "--noout", r.kmlFile}), 0) << "well-formed XML";
    // Each CR LF pair contains one line feed, so equal counts mean that no line feed stands
    // without its carriage return.
    EXPECT_EQ(count(out, "\n"), count(out, "\r\n")) << "CR LF line ends";
    Node doc = parse(out);
    EXPECT_EQ(documentName(doc), "Trip");

    auto st = styles(doc);
    // Presence is checked first because st[id] below would silently add an empty entry for a
    // missing style.
    for (const char* id : {"waypoint_n", "waypoint_h", "route_n", "route_h", "track_n", "track_h", "lineStyle"})
        EXPECT_TRUE(st.count(id)) << id;
    for (const char* id : {"waypoint_n", "waypoint_h"}) {
        // Half of 255 is 127.5, rounded up to 128 or 80 in hex; then blue 00, green 00 and red FF.
        EXPECT_EQ(st[id].iconColor, "800000FF") << "red icon at 50 %";
        EXPECT_EQ(st[id].iconScale, "2.5");
        EXPECT_EQ(st[id].href, std::string(kPalette) + "/mapfiles/kml/pal3/icon55.png");
        EXPECT_EQ(st[id].labelColor, "FF00FF00");
        EXPECT_EQ(st[id].labelScale, "0.7");
    }
    for (const char* id : {"route_n", "route_h"}) {
        EXPECT_EQ(st[id].iconColor, "00FF0000");
        EXPECT_EQ(st[id].href, std::string(kPalette) + "/mapfiles/kml/pal4/icon60.png");
        EXPECT_EQ(st[id].labelColor, "FF030201");
        EXPECT_EQ(st[id].labelScale, "3");
    }
    for (const char* id : {"track_n", "track_h"}) {
        // All four parts differ, so a swap would show: 20 percent of 255 is 51 or 33 in hex, then
        // blue 48 (30), green 32 (20) and red 16 (10).
        EXPECT_EQ(st[id].iconColor, "33302010");
        EXPECT_EQ(st[id].labelColor, "FF3264C8");
        EXPECT_EQ(st[id].labelScale, "0");
        EXPECT_EQ(st[id].lineColor, "") << "gpsbabel's own track style content is gone";
    }
    EXPECT_EQ(st["lineStyle"].lineColor, "BF00FFFF");
    EXPECT_EQ(st["lineStyle"].lineWidth, "3.9");

    // gpsbabel's own KML of the same file, untouched.
    const std::string ref = d.file("ref.kml");
    // The switches ask for waypoints, routes and tracks, so the reference holds the same three
    // kinds of data as the converted file.
    ASSERT_EQ(orvtest::runProgram({"gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", gpx, "-o", "kml", "-F", ref}), 0);
    Node refDoc = parse(orvtest::readFile(ref));
    auto coords = allText(doc, "coordinates");
    EXPECT_EQ(coords.size(), 2u + 2u + 3u + 2u) << "waypoints, route points and path, track points and path";
    EXPECT_EQ(coords, allText(refDoc, "coordinates"));
    // The names are compared by number because the document's own name is rewritten to "Trip". The
    // waypoint names are compared in full on the next line.
    EXPECT_EQ(allText(doc, "name").size(), allText(refDoc, "name").size());
    EXPECT_EQ(waypointPlacemarks(doc), waypointPlacemarks(refDoc));
    EXPECT_EQ(allText(doc, "styleUrl"), allText(refDoc, "styleUrl"));
}

TEST(GpsKml, UnicsvGivesTheSameWaypointPlacemarks) {
    TempDir d;
    orvtest::writeFile(d.file("a.gpx"), kGpx);
    orvtest::writeFile(d.file("b.csv"), kUnicsv);
    GpsKmlResult g = convert(d.file("a.gpx"), "gpx", GpsKmlStyle{});
    GpsKmlResult c = convert(d.file("b.csv"), "unicsv", GpsKmlStyle{});
    ASSERT_EQ(g.outcome, GpsKmlResult::Outcome::Done) << g.message;
    ASSERT_EQ(c.outcome, GpsKmlResult::Outcome::Done) << c.message;
    auto wg = waypointPlacemarks(parse(orvtest::readFile(g.kmlFile)));
    auto wc = waypointPlacemarks(parse(orvtest::readFile(c.kmlFile)));
    // Without this size check two empty lists would count as equal.
    ASSERT_EQ(wg.size(), 2u);
    EXPECT_EQ(wg, wc);
    EXPECT_EQ(documentName(parse(orvtest::readFile(c.kmlFile))), "b");
}

TEST(GpsKml, FailuresWriteNothingAndSayWhy) {
    TempDir d;
    struct Case {
        const char* name;
        const char* file;
        const char* content;
        const char* format;
    } cases[] = {
        {"unreadable input", "bad.gpx", "this is no GPX", "gpx"},
        {"write-only format", "sim.gps", "$GPGGA", "gpssim"},
        {"unknown format", "x.pdb", "xx", "nosuchformat"},
    };
    for (const Case& c : cases) {
        const std::string in = d.file(c.file);
        orvtest::writeFile(in, c.content);
        // For bad.gpx the base is "bad": the older KML stands at badt.kml, and bad.kml is the
        // result that must not appear.
        const std::string base = Getfilewithoutext(in);
        // A KML beside the file under the intermediate's name neither counts
        // as this run's output nor is touched.
        const std::string older = R"(<?xml version="1.0"?><kml><Document><name>GPS device</name></Document></kml>)";
        orvtest::writeFile(d.file(base + "t.kml"), older);
        GpsKmlResult r = convert(in, c.format, GpsKmlStyle{});
        EXPECT_EQ(r.outcome, GpsKmlResult::Outcome::Failed) << c.name;
        EXPECT_EQ(r.status, "Error 14, Unable to transform input file!") << c.name;
        // A search backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the status text.
        EXPECT_EQ(r.message.rfind("Error 14, Unable to transform input file!", 0), 0u) << c.name;
        EXPECT_NE(r.message.find(in), std::string::npos) << c.name << ": " << r.message;
        EXPECT_FALSE(FileExists(d.file(base + ".kml"))) << c.name;
        EXPECT_FALSE(FileExists(d.file("run.bat"))) << c.name;
        EXPECT_EQ(orvtest::readFile(d.file(base + "t.kml")), older) << c.name;
    }
    // A folder at the result's name: refused before gpsbabel runs, naming
    // it; the GPS file is untouched.
    {
        TempDir w;
        orvtest::writeFile(w.file("w.gpx"), kGpx);
        // The inner folder x keeps w.kml from being empty, so it cannot be removed as an empty
        // folder to make room for the result.
        std::filesystem::create_directories(w.file("w.kml/x"));
        GpsKmlResult r = convert(w.file("w.gpx"), "gpx", GpsKmlStyle{});
        EXPECT_EQ(r.outcome, GpsKmlResult::Outcome::Failed);
        EXPECT_NE(r.message.find(w.file("w.kml")), std::string::npos) << r.message;
        EXPECT_EQ(orvtest::readFile(w.file("w.gpx")), kGpx);
    }
    GpsKmlResult missing = convert(d.file("gone.gpx"), "gpx", GpsKmlStyle{});
    EXPECT_EQ(missing.outcome, GpsKmlResult::Outcome::Failed);
    EXPECT_NE(missing.message.find("gone.gpx"), std::string::npos);
}

TEST(GpsKml, RestyleFindsStylesByIdWhateverTheLayout) {
    // One line per element, capitals in an id, a style gpsbabel does not
    // write, a styleUrl that names a style, and a placemark called like the
    // device document.
    const std::string in =
        R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>GPS device</name>)"
        R"(<Style id="WAYPOINT_N"><IconStyle><Icon><href>file:///palette/mapfiles/kml/pal4/icon61.png</href></Icon></IconStyle></Style>)"
        R"(<Style id="Track_H"><LabelStyle><scale>0</scale></LabelStyle><BalloonStyle><text>x</text></BalloonStyle></Style>)"
        R"(<Style id="mine"><IconStyle><scale>9</scale></IconStyle></Style>)"
        R"(<Placemark><name>GPS device</name><styleUrl>#waypoint_n</styleUrl><Point><coordinates>1.5,2.25</coordinates></Point></Placemark>)"
        R"(</Document></kml>)";
    // Only the track label is changed, so the waypoint style below must show the defaults: opaque
    // white and scale 1.1.
    GpsKmlStyle style;
    style.track.labelColor = {0, 0, 0};
    style.track.labelOpacity = "50";
    std::string out, err;
    // The new name holds characters that XML must escape. parse() resolves the escapes again, so
    // the comparison below is with the plain name.
    ASSERT_TRUE(restyleGpsKml(in, style, "a&b <trip>", "", out, &err)) << err;
    Node doc = parse(out);
    EXPECT_EQ(documentName(doc), "a&b <trip>");
    auto st = styles(doc);
    EXPECT_EQ(st["WAYPOINT_N"].iconColor, "FFFFFFFF");
    EXPECT_EQ(st["WAYPOINT_N"].iconScale, "1.1");
    EXPECT_EQ(st["WAYPOINT_N"].href, "file:///palette/mapfiles/kml/pal4/icon61.png")
        << "without a setting the palette address of gpsbabel's own KML is used";
    // Black at 50 percent leaves the opacity as the only part that is not zero.
    EXPECT_EQ(st["Track_H"].labelColor, "80000000");
    EXPECT_EQ(st["Track_H"].href, "file:///palette/mapfiles/kml/pal4/icon60.png");
    EXPECT_EQ(out.find("BalloonStyle"), std::string::npos) << "the whole content of the style is replaced";
    EXPECT_EQ(st["mine"].iconScale, "9") << "other styles pass unchanged";
    std::vector<const Node*> marks;
    doc.all("Placemark", marks);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->at("name"), "GPS device") << "only the document is renamed";
    EXPECT_EQ(marks[0]->at("styleUrl"), "#waypoint_n");
    EXPECT_EQ(marks[0]->at("Point/coordinates"), "1.5,2.25");

    EXPECT_EQ(gpsIconHref("P", "icon55.png"), "P/mapfiles/kml/pal3/icon55.png");

    // Three kinds of broken input: no content at all, a Style closed by the wrong end tag, and an
    // element that is never closed.
    for (const char* bad : {"", "<kml><Document><Style id=\"route_n\"></Document></kml>", "<kml>"}) {
        // Cleared in each round so that the message of the previous input cannot pass for this
        // one.
        err.clear();
        EXPECT_FALSE(restyleGpsKml(bad, style, "x", "P", out, &err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

// An empty answer means that gpsbabel can read the format; otherwise the text must contain the
// display name given as second argument, so the user recognises the chosen entry.
TEST(GpsKml, FormatsTheInstalledGpsbabelCannotReadAreRefused) {
    EXPECT_EQ(gpsbabelReadRefusal("gpx", "GPX XML (*.gpx)"), "");
    EXPECT_EQ(gpsbabelReadRefusal("unicsv", ""), "");
    EXPECT_EQ(gpsbabelReadRefusal("garmin_txt,utc=0", ""), "") << "options after the name";
    for (const char* f : {"gpssim", "html", "cetus", "wbt"}) {
        std::string why = gpsbabelReadRefusal(f, std::string("Name of ") + f);
        EXPECT_NE(why.find(std::string("Name of ") + f), std::string::npos) << why;
    }
}
