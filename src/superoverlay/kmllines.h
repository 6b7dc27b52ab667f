#pragma once
// Shared pieces of the writers' documents: text written line by line, each
// line ended by CR LF, and the end of a run that failed.
#include "common/numtext.h"
#include "common/xmltext.h"
#include "superoverlay.h"

#include <exception>
#include <new>
#include <string>

namespace orv::kml {

class Lines {
public:
    void add(const std::string& s) {
        text_ += s;
        text_ += "\r\n";
    }
    void add(int blanks, const std::string& s) { add(std::string(static_cast<size_t>(blanks), ' ') + s); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The four edges of a box, north, south, east, west, each on its own line.
inline void boxLines(Lines& o, double north, double south, double east, double west, int blanks) {
    o.add(blanks, "<north>" + fmtG15(north) + "</north>");
    o.add(blanks, "<south>" + fmtG15(south) + "</south>");
    o.add(blanks, "<east>" + fmtG15(east) + "</east>");
    o.add(blanks, "<west>" + fmtG15(west) + "</west>");
}

// The head of a root, single-overlay or project document: the declaration,
// the kml start tag, the document's name and its Region, whose box lines
// have their own blanks (north apart from the other three).
inline void documentHead(Lines& o, const std::string& name, double north, double south, double east, double west,
                         int northBlanks, int edgeBlanks, const std::string& minLodLine) {
    o.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    o.add(std::string("<kml xmlns=\"") + kKml21Namespace + "\">");
    o.add("<Document>");
    o.add(4, "<name>" + xmlEscape(name) + "</name>");
    o.add(4, "<Region>");
    o.add(8, "<LatLonAltBox>");
    o.add(northBlanks, "<north>" + fmtG15(north) + "</north>");
    o.add(edgeBlanks, "<south>" + fmtG15(south) + "</south>");
    o.add(edgeBlanks, "<east>" + fmtG15(east) + "</east>");
    o.add(edgeBlanks, "<west>" + fmtG15(west) + "</west>");
    o.add(12, "<minAltitude>0.000000</minAltitude>");
    o.add(12, "<maxAltitude>0.000000</maxAltitude>");
    o.add(8, "</LatLonAltBox>");
    o.add(8, "<Lod>");
    o.add(minLodLine);
    o.add(12, "<maxLodPixels>-1</maxLodPixels>");
    o.add(12, "<minFadeExtent>0</minFadeExtent>");
    o.add(12, "<maxFadeExtent>0</maxFadeExtent>");
    o.add(8, "</Lod>");
    o.add(4, "</Region>");
}

// The minLodPixels line of a top Region: 384 at HIGH, 0 otherwise.
inline std::string topMinLod(bool high) {
    return high ? "            <minLodPixels>384</minLodPixels>" : "       <minLodPixels>0</minLodPixels>";
}

// A run's result after a failure: the message, and "..." in the status line.
template <class Result>
Result failure(Result r, const std::string& message) {
    r.ok = false;
    r.message = message;
    r.status = "...";
    return r;
}

// Runs a writer; an exception that escapes it ends the run as a failure.
template <class Result, class F>
Result guarded(F run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return failure(Result{}, "Not enough memory to proceed! To resolve this issue please: 1- Restart the ORV "
                                 "Application. 2-Close Google Earth if it is loaded to free up some memeory resourses. "
                                 "3- Reduce the Screen resolution to 16-bit i is it set to 32-bit");
    } catch (const std::exception& e) {
        return failure(Result{}, std::string("The KML files could not be written: ") + e.what());
    }
}

} // namespace orv::kml
