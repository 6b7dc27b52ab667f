/*
 * Pins the raster and GPS format tables and the dialog filters built from them. The first test
 * fixes table sizes, keys and the strings of chosen entries; the second derives Qt filters and a
 * bar-separated filter text from the same tables and turns a list position into a key. Both rest
 * on position i holding key i + 1, so inserting or moving an entry shifts the indices and keys
 * written here.
 */
#include "catalogue/formats.h"

#include <gtest/gtest.h>

using orv::GpsFormatFilter;
using orv::RasterFormatFilter;

TEST(FormatLists, PositionsAndTextsAsListed) {
    const auto& r = RasterFormatFilter();
    const auto& g = GpsFormatFilter();
    // The sizes are asserted, not just expected, because the rows below index up to r[37] and
    // g[91] and would read past the end of a shorter table.
    ASSERT_EQ(r.size(), 38u);
    ASSERT_EQ(g.size(), 92u);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].key, static_cast<int>(i) + 1);
    for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].key, static_cast<int>(i) + 1);

    // ext is the extension of the first pattern only: "*.dt0;*.dt1" gives "dt0".
    struct Case { const orv::FormatFilterEntry& e; const char* text; const char* patterns; const char* name; const char* ext; };
    const Case cases[] = {
        {r[0], "Arc/Info ASCII Grid (*.asc)", "*.asc", "Arc/Info ASCII Grid", "asc"},
        {r[4], "DTED Elevation Raster (*.dt0 *.dt1)", "*.dt0;*.dt1", "DTED Elevation Raster", "dt0"},
        {r[12], "GeoTIFF (*.tif *.gtif)", "*.tif;*.gtif", "GeoTIFF", "tif"},
        {r[24], "Multi-resolution Seamless Image Database (MrSID) (*.sid)", "*.sid",
         "Multi-resolution Seamless Image Database (MrSID)", "sid"},
        {r[32], "USGS DOQ2 (*.nws)", "*.nws", "USGS DOQ2", "nws"},
        {r[33], "USGS DOQ1 (*.nws)", "*.nws", "USGS DOQ1", "nws"},
        {r[37], "X11 PixMap Format (*.xpm)", "*.xpm", "X11 PixMap Format", "xpm"},
        {g[0], "Cambridge/Winpilot glider software (*.dat)", "*.dat", "Cambridge/Winpilot glider software", "dat"},
        {g[4], "Comma separated values (*.csv)", "*.csv", "Comma separated values", "csv"},
        {g[5], "CompeGPS data files (*.wpt)", "*.wpt;*.trk;*.rte", "CompeGPS data files", "wpt"},
        {g[23], "Garmin MapSource (tab delimited) (*.txt)", "*.txt", "Garmin MapSource (tab delimited)", "txt"},
        {g[40], "GPX XML (*.gpx)", "*.gpx", "GPX XML", "gpx"},
        {g[53], "Magellan SD files (*.upt)", "*.upt", "Magellan SD files", "upt"},
        {g[54], "Magellan SD files (*.upt)", "*.upt", "Magellan SD files", "upt"},
        {g[72], "OziExplorer (*.wpt)", "*.wpt;*.plt;*.rte", "OziExplorer", "wpt"},
        {g[83], "TopoMapPro Places File (*.tmpro)", "*.tmpro", "TopoMapPro Places File", "tmpro"},
        {g[91], "Wintec WBT-100/200 GPS Download (*.wbt)", "*.wbt", "Wintec WBT-100/200 GPS Download", "wbt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.e.text, c.text);
        EXPECT_EQ(c.e.patterns, c.patterns);
        EXPECT_EQ(c.e.name, c.name);
        EXPECT_EQ(c.e.ext, c.ext);
    }
}

TEST(FormatLists, DialogFiltersMatchEveryPattern) {
    // The Qt filter shows the listed text, except where the pattern list is
    // longer than the text's own group: then the group lists every pattern.
    for (const auto* list : {&RasterFormatFilter(), &GpsFormatFilter()}) {
        QStringList qt = orv::qtFilterList(*list);
        ASSERT_EQ(qt.size(), static_cast<int>(list->size()));
        for (const auto& e : *list) {
            // Keys 6 and 73 are positions 5 and 72, whose text names one pattern of three; their
            // longer filters are checked after the loop.
            if (e.key == 6 && list == &GpsFormatFilter()) continue;
            if (e.key == 73 && list == &GpsFormatFilter()) continue;
            EXPECT_EQ(qt[e.key - 1].toStdString(), e.text);
        }
    }
    EXPECT_EQ(GpsFormatFilter()[5].qtFilter(), "CompeGPS data files (*.wpt *.trk *.rte)");
    EXPECT_EQ(GpsFormatFilter()[72].qtFilter(), "OziExplorer (*.wpt *.plt *.rte)");

    std::string text = orv::filterText(RasterFormatFilter());
    EXPECT_EQ(text.rfind("Arc/Info ASCII Grid (*.asc)|*.asc|CEOS Image (*.cap)|*.cap|", 0), 0u);
    // Each entry adds its text, a bar, its patterns and a closing bar; the last entry's share is
    // 32 characters.
    EXPECT_EQ(text.substr(text.size() - 32), "X11 PixMap Format (*.xpm)|*.xpm|");

    // filterKey takes a zero-based position: 54 gives key 55. Position 92 is one past the last,
    // and like -1 gives 0, a key no entry has.
    EXPECT_EQ(orv::filterKey(GpsFormatFilter(), 54), 55);
    EXPECT_EQ(orv::filterKey(GpsFormatFilter(), 92), 0);
    EXPECT_EQ(orv::filterKey(GpsFormatFilter(), -1), 0);
}
