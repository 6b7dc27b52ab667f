/*
 * Walks the records of a mapped shapefile in file order and hands out one reusable shape whose
 * pointers lead straight into the mapping. OpenLayer has to run before a scan or an attribute
 * read, since it creates the file and table objects these use. FirstShape rewinds by reading the
 * header; NextShape reads a record, lets bind check its counts and passes over empty ones. Scans
 * share one file position and one current shape, so two of them cannot be interleaved. The shape's
 * record number leads to its table row.
 */
#include "shplayer.h"

#include <cmath>

namespace drovik {

int32_t Shape::partStart(int part) const { return LoadLE32(parts_ + 4 * part); }

int Shape::PartCount() const {
    switch (kind) {
    case kKindPoint:
    case kKindMultipoint: return empty_ ? 0 : 1;
    case kKindArc:
    case kKindPolygon: return numParts_;
    default: return 0;
    }
}

int Shape::PartPointCount(int part) const {
    if (empty_) return 0;
    switch (kind) {
    case kKindPoint: return 1;
    case kKindMultipoint: return numPoints_;
    case kKindArc:
    case kKindPolygon: {
        // A part ends where the next one starts, and the last part ends with the points: starts 0
        // and 5 with 9 points give parts of 5 and 4.
        const int32_t end = part + 1 < numParts_ ? partStart(part + 1) : numPoints_;
        return end - partStart(part);
    }
    default: return 0;
    }
}

MapPoint Shape::PointAt(int part, int index) const {
    int64_t i = index;
    // The points of all parts lie in one run, so index 2 of a part starting at 5 is point 7, at
    // byte 112.
    if (kind == kKindArc || kind == kKindPolygon) i += partStart(part);
    const unsigned char* p = points_ + 16 * i;
    return {LoadDouble(p), LoadDouble(p + 8)};
}

Extent Shape::GeometryExtent() const {
    if (kind == kKindPoint) {
        MapPoint p = PointAt(0, 0);
        return {p.x, p.y, p.x, p.y};
    }
    // These kinds begin with their own box; bind has made sure that at least 36 bytes are there.
    Extent e{LoadDouble(content_), LoadDouble(content_ + 8), LoadDouble(content_ + 16),
             LoadDouble(content_ + 24)};
    if (std::isnan(e.xmin)) return Extent();
    return e;
}

LayerSHP::LayerSHP(const std::string& path) : path_(AbsolutePath(path)) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole path.
    std::string file = path_.substr(path_.rfind('/') + 1);
    name_ = ChangeFileExt(file, "");
}

LayerSHP::~LayerSHP() = default;

void LayerSHP::OpenLayer() {
    shp_ = std::make_unique<FileSHP>(path_);
    extent_ = shp_->ReadShpHeader().box;
    const std::string base = PathWithoutExtension(path_);
    const std::string shx = FindSideFile(base, "shx");
    if (FileExists(shx)) {
        shx_ = std::make_unique<FileSHX>(shx);
        shx_->ReadShpHeader();
    }
    dbf_ = std::make_unique<FileDBF>(FindSideFile(base, "dbf"), fields_);
    utf8_ = IsUtf8CodePage(ReadCodePageFile(FindSideFile(base, "cpg")));

    const Extent& e = extent_;
    if (!e.isEmpty()) {
        for (double v : {e.xmin, e.ymin, e.xmax, e.ymax})
            if (std::isnan(v) || std::fabs(v) > 1E100) throw EGIS_Exception(kMsgBadExtent, name_);
    }
    // A degenerate (or unreadable) header box is recalculated from the shapes.
    if (!(e.xmin < e.xmax && e.ymin < e.ymax)) {
        Extent u;
        bool any = false;
        for (const Shape* s = FirstShape(); s; s = NextShape()) {
            const Extent g = s->GeometryExtent();
            // A shape with a coordinate that is no number is not drawn.
            if (!std::isfinite(g.xmin) || !std::isfinite(g.ymin) || !std::isfinite(g.xmax) || !std::isfinite(g.ymax))
                continue;
            // The first usable box is taken as it is, so the default extent never enters the
            // union. If no shape is usable, the header box stays.
            u = any ? UnionExtents(u, g) : g;
            any = true;
        }
        if (any) extent_ = u;
    }
}

// Points the shape at the record's bytes after checking that its counts fit the content. Resetting
// the whole shape first keeps counts and pointers of the previous record from showing through.
void LayerSHP::bind(const RecordHeader& rec, Shape& s) {
    s = Shape();
    s.kind = rec.kind;
    s.number = rec.number;
    s.content_ = rec.content;
    const int64_t len = rec.contentBytes;
    switch (rec.kind) {
    case kKindPoint:
        if (len < 16) shp_->Corrupt();
        s.points_ = rec.content;
        s.numPoints_ = 1;
        s.empty_ = false;
        break;
    case kKindMultipoint: {
        if (len < 36) shp_->Corrupt();
        s.numPoints_ = LoadLE32(rec.content + 32);
        // The sum is made in 64 bits, as a large count times 16 would overflow 32. Three points
        // need 36 + 48 = 84 bytes.
        if (s.numPoints_ < 0 || 36 + 16 * int64_t(s.numPoints_) > len) shp_->Corrupt();
        s.points_ = rec.content + 36;
        s.empty_ = s.numPoints_ == 0;
        break;
    }
    case kKindArc:
    case kKindPolygon: {
        if (len < 40) shp_->Corrupt();
        s.numParts_ = LoadLE32(rec.content + 32);
        s.numPoints_ = LoadLE32(rec.content + 36);
        // Box and two counts take 40 bytes, so 2 parts and 10 points need 40 + 8 + 160 = 208.
        // Longer content passes, which leaves room for z and m values.
        if (s.numParts_ < 0 || s.numPoints_ < 0 ||
            40 + 4 * int64_t(s.numParts_) + 16 * int64_t(s.numPoints_) > len)
            shp_->Corrupt();
        s.parts_ = rec.content + 40;
        s.points_ = s.parts_ + 4 * int64_t(s.numParts_);
        // Part starts rise and stay within the points.
        int32_t prev = 0;
        for (int p = 0; p < s.numParts_; ++p) {
            const int32_t start = s.partStart(p);
            // Equal starts pass and give a part without points; a negative first start fails
            // against the initial 0.
            if (start < prev || start > s.numPoints_) shp_->Corrupt();
            prev = start;
        }
        s.empty_ = s.numParts_ == 0 || s.numPoints_ == 0;
        break;
    }
    default: break;
    }
}

const Shape* LayerSHP::FirstShape() {
    // Reading the header leaves the position at 100, where the first record begins.
    shp_->ReadShpHeader();
    return NextShape();
}

const Shape* LayerSHP::NextShape() {
    while (!shp_->AtEnd()) {
        if (InterruptRequested()) throw Interrupted();
        const RecordHeader rec = shp_->ReadRecord();
        if (rec.kind == kKindNone) continue;  // null and unknown records
        bind(rec, current_);
        if (!current_.isEmpty()) return &current_;
    }
    return nullptr;
}

bool LayerSHP::HasTableRow(const Shape& shape) const { return !dbf_ || dbf_->HasRow(shape.number); }

DbfValue LayerSHP::FieldValueOrDefault(const Shape& shape, int index) {
    DbfValue v;
    try {
        v = dbf_->ReadDbfValue(shape.number, index);
    } catch (const EGIS_Exception& e) {
        // On error 51 the value stays as constructed and, if that counts as empty, the default
        // below replaces it.
        if (e.number() != 51) throw;  // a corrupt table is no missing value
    }
    if (!v.isEmptyOrNull()) return v;
    DbfValue d;
    switch (fields_[index].type) {
    case kFieldText: d.kind = DbfValue::Text; break;
    case kFieldNumber:
    case kFieldFloat: d.kind = DbfValue::Double; break;
    case kFieldBool: d.kind = DbfValue::Bool; break;
    case kFieldDate:
        d.kind = DbfValue::Date;
        d.year = 1900;
        d.month = d.day = 1;
        break;
    }
    return d;
}

}  // namespace drovik
