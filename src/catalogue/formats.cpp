/*
 * Turns two fixed tables of display texts into file-dialog filter entries, and reads from GDAL
 * drivers and a gpsbabel listing what they can write or convert. Each table is built once, on the
 * first call for it: build numbers the rows and entry splits each text into name, patterns and
 * extension. The dialog helpers go by position, so a filter index taken from qtFilterList turns
 * into a key through filterKey on the same list. Inserting, removing or moving a row therefore
 * changes the keys of other rows.
 */
#include "formats.h"

#include <QString>

#include <sstream>

namespace orv {

namespace {

// Pattern group "(...)" at the end of a display text, or npos.
size_t trailingGroup(const std::string& text) {
    // A text that does not end in ")" has no group, even when parentheses stand somewhere inside
    // it.
    if (text.empty() || text.back() != ')') return std::string::npos;
    // The search runs from the end, so "GEOnet Names Server (GNS) (*.txt)" gives the group "*.txt"
    // and leaves "(GNS)" in the name. The position returned is that of the blank before the
    // parenthesis.
    return text.rfind(" (");
}

// Patterns passed in win over the group in the text. That lets a row show only "*.wpt" to the user
// and still match "*.wpt;*.plt;*.rte".
FormatFilterEntry entry(int key, const std::string& text, std::string patterns = {}) {
    FormatFilterEntry e;
    e.key = key;
    e.text = text;
    size_t g = trailingGroup(text);
    // The offset 2 skips " (" and the 3 also drops the closing ")". For "GeoTIFF (*.tif *.gtif)" g
    // is 7 and the size 22, so 12 characters are taken from position 9: "*.tif *.gtif".
    std::string group = g == std::string::npos ? std::string() : text.substr(g + 2, text.size() - g - 3);
    if (patterns.empty()) {
        patterns = group;
        // The text separates patterns by blanks, the patterns field by ";". The search for the
        // first pattern below relies on this change.
        for (char& c : patterns)
            if (c == ' ') c = ';';
    }
    e.patterns = patterns;
    e.name = g == std::string::npos ? text : text.substr(0, g);
    // With a single pattern find returns npos, and substr then takes the whole string.
    std::string first = patterns.substr(0, patterns.find(';'));
    // Only a leading "*." is cut off, so "*.tif" becomes "tif"; a pattern of another shape is kept
    // whole.
    e.ext = first.rfind("*.", 0) == 0 ? first.substr(2) : first;
    return e;
}

// An empty second string in a row means that the patterns are to come from the display text.
std::vector<FormatFilterEntry> build(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<FormatFilterEntry> out;
    out.reserve(rows.size());
    // The size is read before the entry is added, so the first row gets key 1 and no key is 0.
    for (const auto& r : rows) out.push_back(entry(static_cast<int>(out.size()) + 1, r.first, r.second));
    return out;
}

} // namespace

// The filter is rebuilt from name and patterns instead of reusing text, because a row with
// patterns of its own shows fewer of them in its text. Blanks replace ";" since Qt expects them
// between the patterns of one filter.
std::string FormatFilterEntry::qtFilter() const {
    std::string blanks = patterns;
    for (char& c : blanks)
        if (c == ';') c = ' ';
    return name + " (" + blanks + ")";
}

const std::vector<FormatFilterEntry>& RasterFormatFilter() {
    // The static list lives until the program ends, so callers may keep the reference and pointers
    // to its entries. Several rows share an extension, "*.img" for one stands in three of them, so
    // an extension alone does not identify a format; the key does.
    static const std::vector<FormatFilterEntry> list = build({
        {"Arc/Info ASCII Grid (*.asc)", ""},
        {"CEOS Image (*.cap)", ""},
        {"CEOS SAR Image (*.img)", ""},
        {"DIPEx (*.dpx)", ""},
        {"DTED Elevation Raster (*.dt0 *.dt1)", ""},
        {"ENVI .hdr Labelled (*.bsq)", ""},
        {"EOSAT FAST Format (*.fst)", ""},
        {"Erdas .LAN/.GIS (*.lan *.gis)", ""},
        {"Erdas Imagine Images (*.img)", ""},
        {"ERMapper Compressed Wavelets (*.ecw)", ""},
        {"ERMapper JPEG2000 (*.jp2 *.j2k)", ""},
        {"ESRI .hdr / GTOPO30 / SRTM30 / SRTM90 (*.bil *.dem)", ""},
        {"GeoTIFF (*.tif *.gtif)", ""},
        {"GMT NetCDF Grid Format (*.gmt)", ""},
        {"Graphics Interchange Format (*.gif)", ""},
        {"HDF4 Dataset (*.hdf)", ""},
        {"Idrisi Raster A.1 (*.rst)", ""},
        {"ILWIS Raster Map (*.mpr *.mpl)", ""},
        {"Image Data and Analysis (*.img)", ""},
        {"Japanese DEM (*.mem)", ""},
        {"JPEG JFIF (*.jpg)", ""},
        {"JPEG-2000 (*.jp2 *.j2k)", ""},
        {"Leveller heightfield (*.ter)", ""},
        {"MS Windows Device Independent Bitmap (*.bmp)", ""},
        {"Multi-resolution Seamless Image Database (MrSID) (*.sid)", ""},
        {"National Imagery Transmission Format (*.ntf *.nsf)", ""},
        {"PCIDSK Database File (*.pix)", ""},
        {"PCRaster Raster File (*.map)", ""},
        {"Portable Network Graphics (*.png)", ""},
        {"Raster Matrix Format (*.rsw *.mtw)", ""},
        {"SDTS Raster (*.ddf)", ""},
        {"SGI Image File Format 1.0 (*.sgi)", ""},
        {"USGS DOQ2 (*.nws)", ""},
        {"USGS DOQ1 (*.nws)", ""},
        {"USGS Optional ASCII DEM - CDED (*.dem)", ""},
        {"Vexcel MFF Raster (*.hdr)", ""},
        {"VTP 1.3 Binary Terrain (*.bt)", ""},
        {"X11 PixMap Format (*.xpm)", ""},
    });
    return list;
}

const std::vector<FormatFilterEntry>& GpsFormatFilter() {
    // Some display texts occur twice, such as those with keys 54 and 55. Both rows are needed to
    // keep the later keys in place, and a search by text would find only one of the two.
    static const std::vector<FormatFilterEntry> list = build({
        {"Cambridge/Winpilot glider software (*.dat)", ""},
        {"CarteSurTable data file (*.cst)", ""},
        {"Cetus for Palm/OS (*.pdb)", ""},
        {"CoastalExplorer XML (*.xml)", ""},
        {"Comma separated values (*.csv)", ""},
        {"CompeGPS data files (*.wpt)", "*.wpt;*.trk;*.rte"},
        {"CoPilot Flight Planner for Palm/OS (*.pdb)", ""},
        {"cotoGPS for Palm/OS (*.pdb)", ""},
        {"Dell Axim Navigation System (*.gpb)", ""},
        {"DeLorme .an1 drawing (*.an1)", ""},
        {"DeLorme GPL (*.gpl)", ""},
        {"DeLorme Street Atlas Route (*.txt)", ""},
        {"DeLorme XMap HH Native (*.wpt)", ""},
        {"DeLorme XMap/SAHH 2006 Native (*.txt)", ""},
        {"DeLorme XMat HH Street Atlas USA (PPC) (*.wpt)", ""},
        {"EasyGPS binary format (*.loc)", ""},
        {"FAI/IGC Flight Recorder Data Format (*.igc)", ""},
        {"Franson GPSGate Simulation (*.gps)", ""},
        {"Fugawi (*.txt)", ""},
        {"Garmin 301 Custom position and heartrate (*.txt)", ""},
        {"Garmin Logbook XML (*.xml)", ""},
        {"Garmin MapSource (*.gdb)", ""},
        {"Garmin MapSource (*.mps)", ""},
        {"Garmin MapSource (tab delimited) (*.txt)", ""},
        {"Garmin PCX5 (*.pcx)", ""},
        {"Garmin POI database (*.csv)", ""},
        {"Garmin Training Centerxml (*.xml)", ""},
        {"Geocaching (*.loc)", ""},
        {"GeocachingDB for Palm/OS (*.pdb)", ""},
        {"GEOnet Names Server (GNS) (*.txt)", ""},
        {"GeoNiche (*.pdb)", ""},
        {"Google Earth Keyhole Markup Language (*.kml)", ""},
        {"GpilotS (*.pdb)", ""},
        {"GPS TrackMaker (*.gtm)", ""},
        {"GPSBabel arc filter file (*.txt)", ""},
        {"GpsDrive Format (*.csv)", ""},
        {"GpsDrive Format for Tracks (*.txt)", ""},
        {"GPSman (*.txt)", ""},
        {"GPSPilot Tracker for Palm/OS (*.pdb)", ""},
        {"gpsutil (*.txt)", ""},
        {"GPX XML (*.gpx)", ""},
        {"HikeTech (*.gps)", ""},
        {"Holux (gm-100) Format (*.wpo)", ""},
        {"HSA Endeavour Navigator export File (*.exp)", ""},
        {"HTML Output (*.html)", ""},
        {"IGN Rando track files (*.rdn)", ""},
        {"Kartex 5 Track File (*.ktf)", ""},
        {"Kartex 5 Waypoint File (*.kwf)", ""},
        {"KuDaTa PsiTrex text (*.txt)", ""},
        {"Lowrance USR (*.usr)", ""},
        {"Magellan Explorist Geocaching (*.gs)", ""},
        {"Magellan Mapsend (*.trk)", ""},
        {"Magellan NAV Companion for Palm/OS (*.pdb)", ""},
        {"Magellan SD files (*.upt)", ""},
        {"Magellan SD files (*.upt)", ""},
        {"Magellan serial protocol (*.upt)", ""},
        {"Mapopolis Mapconverter CSV (*.csv)", ""},
        {"MapTech Exchange Format (*.mxf)", ""},
        {"Microsoft AutoRoute 2002 (*.txt)", ""},
        {"Microsoft Streets and Trips (*.txt)", ""},
        {"Microsoft Streets and Trips (*.txt)", ""},
        {"Motorrad Routenplaner (Map and Guide) (*.bcr)", ""},
        {"MS PocketStreets 2002 Pushpin (*.psp)", ""},
        {"National Geographic Topo (*.tpg)", ""},
        {"National Geographic Topo 2.x (*.tpo)", ""},
        {"National Geographic Topo 3.x/4.x (*.tpo)", ""},
        {"Navicache XML (*.xml)", ""},
        {"Navigon Mobile Navigator (*.rte)", ""},
        {"Navitrak DNA marker format (*.dna)", ""},
        {"NetStumbler Summary File (*.txt)", ""},
        {"NIMA/GNIS Geographic Names File (*.txt)", ""},
        {"NMEA 0183 sentences (*.txt)", ""},
        {"OziExplorer (*.wpt)", "*.wpt;*.plt;*.rte"},
        {"PalmDoc Output (*.pdb)", ""},
        {"PathAway Database for Palm/OS (*.pdb)", ""},
        {"Quovadis (*.pdb)", ""},
        {"See You flight analysis data (*.cup)", ""},
        {"Sportsim track files (*.txt)", ""},
        {"Suunto Trek Manager (*.sdf)", ""},
        {"Suunto Trek Manager WaypointPlus (*.txt)", ""},
        {"Tab delimited fields (*.txt)", ""},
        {"Textual Output (*.txt)", ""},
        {"TomTom POI file (*.ov2)", ""},
        {"TopoMapPro Places File (*.tmpro)", ""},
        {"TrackLogs digital mapping (*.trl)", ""},
        {"U.S. Census Bureau Tiger Mapping Service (*.txt)", ""},
        {"Universal csv (*.csv)", ""},
        {"Vcard Output for iPod (*.vcf)", ""},
        {"Vito Navigator II tracks (*.smt)", ""},
        {"WiFiFoFum 2.0 for PocketPC XML (*.xml)", ""},
        {"Wintec WBT-100/200 Binary file format (*.bin)", ""},
        {"Wintec WBT-100/200 GPS Download (*.wbt)", ""},
    });
    return list;
}

QStringList qtFilterList(const std::vector<FormatFilterEntry>& list) {
    QStringList out;
    for (const auto& e : list) out << QString::fromStdString(e.qtFilter());
    return out;
}

std::string filterText(const std::vector<FormatFilterEntry>& list) {
    std::string out;
    for (const auto& e : list) out += e.text + "|" + e.patterns + "|";
    return out;
}

int filterKey(const std::vector<FormatFilterEntry>& list, int filterIndex) {
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index. In the raster list index 12 gives key 13, GeoTIFF.
    if (filterIndex < 0 || filterIndex >= static_cast<int>(list.size())) return 0;
    return list[static_cast<size_t>(filterIndex)].key;
}

std::set<std::string> rasterCreationTypes(GDALDriverH driver) {
    std::set<std::string> out;
    // GDAL owns the returned string, so it is copied into the stream and not freed here. A null
    // driver and a driver without this metadata item both end in an empty set.
    const char* types = driver ? GDALGetMetadataItem(driver, GDAL_DMD_CREATIONDATATYPES, nullptr) : nullptr;
    std::istringstream in(types ? types : "");
    // The item is a list separated by blanks; "Byte Int16 Float32" gives three names.
    for (std::string t; in >> t;) out.insert(t);
    return out;
}

const char* simplestRasterType(GDALDriverH driver) {
    auto types = rasterCreationTypes(driver);
    // The order of this list is the preference: a driver that offers both types gets "Byte".
    for (const char* t : {"Byte", "Int16"})
        if (types.count(t)) return t;
    // This is also the answer for a null driver or one that declares no types, so it does not
    // prove that the driver lists Float32.
    return "Float32";
}

std::map<std::string, std::string> gpsbabelFileFormats(const std::string& listing) {
    std::map<std::string, std::string> caps;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) f.push_back(cell);
        // A line counts only with three or more tab-separated cells, "file" in the first and six
        // characters in the second; their letters are not checked. A line with the cells "file",
        // "rw----" and "csv" stores "rw----" under "csv". If a name comes twice, the later line
        // replaces the earlier one.
        if (f.size() >= 3 && f[0] == "file" && f[1].size() == 6) caps[f[2]] = f[1];
    }
    return caps;
}

} // namespace orv
