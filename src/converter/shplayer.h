// The shapefile layer: the records of the mapped main file bound to reusable
// shape objects, and the attribute values of the dBASE table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbasefile.h"
#include "giscore.h"
#include "shapefile.h"

namespace drovik {

// One record's geometry, read in place from the mapped file. Counts and part
// starts are checked when the record is bound, so every index below stays
// inside the record.
class Shape {
public:
    ShapeKind kind = kKindNone;
    int32_t number = 0;  // record number, the row of its attributes

    bool isEmpty() const { return empty_; }
    int PartCount() const;
    int PartPointCount(int part) const;
    MapPoint PointAt(int part, int index) const;
    Extent GeometryExtent() const;

private:
    friend class LayerSHP;
    const unsigned char* content_ = nullptr;  // after the shape type
    const unsigned char* parts_ = nullptr;
    const unsigned char* points_ = nullptr;
    int32_t numParts_ = 0;
    int32_t numPoints_ = 0;
    bool empty_ = true;
    int32_t partStart(int part) const;
};

class LayerSHP {
public:
    // Names the layer after its file (no folder, no extension).
    explicit LayerSHP(const std::string& path);
    ~LayerSHP();

    // Maps the main file, reads the index header when an index exists and
    // the table's field list, checks the extent and recalculates it from
    // the shapes when the header box is degenerate.
    void OpenLayer();

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    const Extent& extent() const { return extent_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    // True when the layer's .cpg names UTF-8: its texts are UTF-8, not
    // bytes of the drawing's own code page.
    bool textIsUtf8() const { return utf8_; }

    // The scan over every non-null, non-empty shape in file order. The shape
    // returned stays valid until the next call.
    const Shape* FirstShape();
    const Shape* NextShape();

    // The value of field `index` for `shape`; a missing or unreadable value
    // gives the default of the field's type.
    DbfValue FieldValueOrDefault(const Shape& shape, int index);
    // False when the layer has a table that holds no row for `shape`.
    bool HasTableRow(const Shape& shape) const;

private:
    void bind(const RecordHeader& rec, Shape& shape);

    std::string path_;
    std::string name_;
    Extent extent_;
    std::unique_ptr<FileSHP> shp_;
    std::unique_ptr<FileSHX> shx_;
    std::unique_ptr<FileDBF> dbf_;
    std::vector<FieldInfo> fields_;
    bool utf8_ = false;
    Shape current_;
};

}  // namespace drovik
