/*
 * Opens a GPX file through GDAL and either counts what it holds or copies it into shapefiles. Both
 * paths walk the same table of kinds, so the suffixes gpxContents reports match the sets splitGpx
 * writes, in the same order. GDAL's errors are gathered from before the open until after the last
 * read, because a cut file can yield good features first and fail later. Success is therefore
 * decided only at the end, once the error list is known to be empty.
 */
#include "gpxsplit.h"
#include "batchjob.h"
#include "common/numtext.h"
#include "common/paths.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <set>

namespace orv::wb {

namespace {

// One kind of GPX data: the name GDAL gives its layer, the suffix of its shapefile set and the
// geometry type of that set.
struct Kind {
    const char* gpxLayer;
    const char* suffix;
    OGRwkbGeometryType type;
};

// The order here is the order of the suffixes and of the written sets. GDAL also offers the single
// points of tracks and routes as layers of their own; they are not listed, so they get no set.
const Kind kKinds[] = {
    {"waypoints", "_wpt", wkbPoint},
    {"tracks", "_trk", wkbMultiLineString},
    {"routes", "_rte", wkbLineString},
};

// dBASE field names hold at most 10 characters; cut and make unique.
std::string fieldName(const std::string& name, std::set<std::string>& used) {
    // With "description" already cut to "descriptio", a later "description2" has the same cut, so
    // its last letter gives way to a number: "descripti1". The set holds upper case, so names that
    // differ only in case count as equal.
    std::string cut = name.substr(0, 10);
    std::string upper = toUpper(cut);
    if (used.insert(upper).second) return cut;
    for (int n = 1; n < 100; ++n) {
        std::string num = std::to_string(n);
        std::string cand = name.substr(0, 10 - num.size()) + num;
        if (used.insert(toUpper(cand)).second) return cand;
    }
    return cut;
}

GDALDatasetUniquePtr openGpx(const std::string& path) {
    GDALAllRegister();
    // Naming the one driver keeps GDAL from opening a file of another format that merely has a GPX
    // name.
    const char* const gpxOnly[] = {"GPX", nullptr};
    return GDALDatasetUniquePtr(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, gpxOnly, nullptr, nullptr));
}

// Without GDAL lines the file was simply not recognised; with them the message carries the report.
std::string cannotRead(const std::string& shown, const GdalErrorLines& errors) {
    return errors.lines().empty() ? "The file " + shown + " cannot be read as GPX."
                                  : errors.report("The file " + shown + " cannot be read whole as GPX");
}

bool removeShapeSet(const std::string& shpPath) {
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    VSIStatBufL st;
    // A set that is not there counts as removed. An existing one goes through the driver, which
    // deletes the companion files (.dbf, .shx and so on) along with the .shp.
    if (VSIStatL(shpPath.c_str(), &st) != 0) return true;
    return drv && drv->Delete(shpPath.c_str()) == CE_None;
}

} // namespace

GpxContents gpxContents(const std::string& gpxPath, const std::string& shownAs) {
    GpxContents c;
    const std::string shown = shownAs.empty() ? gpxPath : shownAs;
    // Must stand before the open, so that the messages of a failed open are there for cannotRead.
    GdalErrorLines errors;
    GDALDatasetUniquePtr src = openGpx(gpxPath);
    if (!src) {
        c.error = cannotRead(shown, errors);
        return c;
    }
    for (const Kind& kind : kKinds) {
        OGRLayer* in = src->GetLayerByName(kind.gpxLayer);
        if (!in) continue;
        // Every feature is read: a cut file shows only at its cut.
        long long n = 0;
        for (auto& feat : *in) {
            (void)feat;
            ++n;
        }
        if (n > 0) c.suffixes.push_back(kind.suffix);
    }
    if (!errors.lines().empty()) {
        c.error = cannotRead(shown, errors);
        // Suffixes counted before the error are dropped, so a caller never sees a partial list.
        c.suffixes.clear();
        return c;
    }
    c.ok = true;
    return c;
}

std::string gpxEmptyText(const std::string& path) {
    return "The file " + path + " holds no waypoints, tracks or routes: there is nothing to translate.";
}

std::vector<std::string> gpxSetSuffixes(const std::string& gpxPath) { return gpxContents(gpxPath).suffixes; }

GpxSplitResult splitGpx(const std::string& gpxPath, const std::string& outDir, const std::string& base,
                        const std::string& shownAs) {
    GpxSplitResult res;
    const std::string shown = shownAs.empty() ? gpxPath : shownAs;
    GdalErrorLines errors;
    GDALDatasetUniquePtr src = openGpx(gpxPath);
    if (!src) {
        res.error = cannotRead(shown, errors);
        return res;
    }
    GDALDriver* shp = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!shp) {
        res.error = "GDAL has no shapefile driver.";
        return res;
    }
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Keeps x as longitude and y as latitude, the order the copied geometries have; WGS 84 taken
    // by its authority's definition would put latitude first.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    for (const Kind& kind : kKinds) {
        OGRLayer* in = src->GetLayerByName(kind.gpxLayer);
        if (!in || in->GetFeatureCount(TRUE) <= 0) continue;
        std::string shpPath = joinPath(outDir, base + kind.suffix + ".shp");
        // The old set goes first, since the new one is created under the same path.
        if (!removeShapeSet(shpPath)) {
            res.error = "Cannot replace " + shpPath;
            return res;
        }
        GDALDatasetUniquePtr out(shp->Create(shpPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!out) {
            res.error = "Cannot write " + shpPath + (errors.first().empty() ? "" : ": " + errors.first());
            return res;
        }
        char** lco = CSLSetNameValue(nullptr, "ENCODING", "UTF-8");
        OGRLayer* layer = out->CreateLayer((base + kind.suffix).c_str(), &wgs84, kind.type, lco);
        CSLDestroy(lco);
        if (!layer) {
            res.error = "Cannot write " + shpPath + (errors.first().empty() ? "" : ": " + errors.first());
            return res;
        }
        OGRFeatureDefn* inDefn = in->GetLayerDefn();
        std::set<std::string> used;
        // Position k in this list is output field k, and its value is the source field it is
        // filled from.
        std::vector<int> srcFields;
        for (int f = 0; f < inDefn->GetFieldCount(); ++f) {
            OGRFieldDefn* fd = inDefn->GetFieldDefn(f);
            OGRFieldType t = fd->GetType();
            OGRFieldDefn def(fieldName(fd->GetNameRef(), used).c_str(), t);
            if (t == OFTDateTime || t == OFTDate || t == OFTTime) {
                def.SetType(OFTString);
                def.SetWidth(32);
            } else if (t == OFTString) {
                // 254 is the widest text field a shapefile's table can hold.
                def.SetWidth(254);
            } else if (t != OFTInteger && t != OFTInteger64 && t != OFTReal) {
                def.SetType(OFTString);
                def.SetWidth(254);
            } else {
                def.SetWidth(fd->GetWidth());
                def.SetPrecision(fd->GetPrecision());
            }
            if (layer->CreateField(&def) != OGRERR_NONE) {
                res.error = "Cannot write the field " + std::string(fd->GetNameRef()) + " into " + shpPath;
                return res;
            }
            srcFields.push_back(f);
        }
        OGRFeatureDefn* outDefn = layer->GetLayerDefn();
        long long count = 0;
        // Reading starts again from the first feature, whatever the count above did to the read
        // position.
        in->ResetReading();
        for (auto& feat : *in) {
            OGRFeatureUniquePtr o(OGRFeature::CreateFeature(outDefn));
            for (size_t k = 0; k < srcFields.size(); ++k) {
                int f = srcFields[k];
                // An unset or null value is left out, so it does not turn into 0 or an empty text.
                if (!feat->IsFieldSetAndNotNull(f)) continue;
                OGRFieldType t = outDefn->GetFieldDefn(int(k))->GetType();
                // The output type picks the conversion: a date-time has a text field here and is
                // written as text.
                if (t == OFTString)
                    o->SetField(int(k), feat->GetFieldAsString(f));
                else if (t == OFTReal)
                    o->SetField(int(k), feat->GetFieldAsDouble(f));
                else
                    o->SetField(int(k), feat->GetFieldAsInteger64(f));
            }
            if (OGRGeometry* g = feat->GetGeometryRef()) {
                std::unique_ptr<OGRGeometry> copy(g->clone());
                // A track of one plain line is wrapped to fit the multi-line layer. wkbFlatten
                // ignores the Z flag, so lines with elevations match too. The factory takes
                // ownership of what it is given, hence release.
                if (kind.type == wkbMultiLineString && wkbFlatten(copy->getGeometryType()) == wkbLineString)
                    copy.reset(OGRGeometryFactory::forceToMultiLineString(copy.release()));
                // SetGeometry stores its own clone; the copy here is freed at the end of the
                // block.
                o->SetGeometry(copy.get());
            }
            if (layer->CreateFeature(o.get()) != OGRERR_NONE) {
                res.error = "Cannot write a feature into " + shpPath + (errors.first().empty() ? "" : ": " + errors.first());
                return res;
            }
            ++count;
        }
        if (layer->SyncToDisk() != OGRERR_NONE) {
            res.error = "Cannot write " + shpPath + (errors.first().empty() ? "" : ": " + errors.first());
            return res;
        }
        // Closing writes out what is still pending, so it must come before the final look at the
        // errors.
        out.reset();
        res.layers.push_back({kind.suffix, shpPath, count});
    }
    // An error on the way (a read that stopped at a cut, a write that
    // failed) leaves a set short: the split has failed.
    if (!errors.lines().empty()) {
        res.error = errors.report("Splitting the file " + shown + " into shapefiles failed");
        res.layers.clear();
        return res;
    }
    if (res.layers.empty()) {
        res.error = gpxEmptyText(shown);
        return res;
    }
    res.ok = true;
    return res;
}

} // namespace orv::wb
