#pragma once
// The description of the one dataset loaded in the main window. Fields hold
// the texts the main window's controls show (numbers as text, some after one
// leading blank); the main window mirrors this struct in its labels.
#include "intake/inputstate.h"

#include <string>
#include <vector>

namespace orv {

struct DatasetInfo {
    // Description (caption controls in brackets).
    std::string xsize;        // Label1, "2048"
    std::string ysize;        // Label2
    std::string bands;        // Label4, " 3"
    std::string pixelx;       // Label3, " 0.5"
    std::string pixely;       // Label27, positive for a north-up raster
    std::string xmin;         // Label32, west
    std::string ymax;         // Label33, north
    std::string xmax;         // Label41, east
    std::string ymin;         // Label53, south
    std::string projcs;       // Label8
    std::string geogcs;       // Label9
    std::string datum;        // Label6
    std::string projection;   // Label7
    bool namesFromPicker = false;   // names drawn red when stored by the picker
    std::string featurecount; // Label45
    std::string geometry;     // Label46
    std::vector<std::string> fieldlist; // Combo3 items
    std::string epsgcode;     // Text1

    // Paths of the loaded dataset.
    std::string Projectimage;
    std::string Rasterfile;
    std::string vectorfile;
    std::string gpsfile;
    std::string gpsid;
    std::string projdir;
    std::string kmlpath;
    std::string imagename;
    std::string completerfilename;

    // Run flags.
    int reopenflag = 0;
    int rasterloaded = 0;
    int sizeclass = 0;
    int pyr4096 = 0, pyr2048 = 0, pyr1024 = 0;

    // What the open read of the file, checked again before a run uses it.
    InputState read;
};

// Caption text forms.
std::string wholeText(long long v);         // "2048"
std::string blankWholeText(long long v);    // " 3"
std::string blankRealText(double v);        // " 0.5" (15 significant digits)
std::string blankNameText(const std::string& name); // " WGS 84"

} // namespace orv
