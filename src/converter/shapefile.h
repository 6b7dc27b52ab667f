// The shapefile main file (.shp) and index file (.shx) on mapped views.
#pragma once

#include <cstdint>
#include <string>

#include "giscore.h"
#include "mappedfile.h"

namespace drovik {

enum ShapeKind { kKindNone = 0, kKindPoint = 2, kKindMultipoint = 3, kKindArc = 4, kKindPolygon = 5 };

// The shape kind of a shapefile shape type (1, 11, 21 point; 8, 18, 28
// multipoint; 3, 13, 23 arc; 5, 15, 25 polygon; anything else none).
ShapeKind KindOfShapeType(int32_t shapeType);

struct ShpHeader {
    int32_t fileCode = 0;
    int64_t fileLengthBytes = 0;
    int32_t version = 0;
    int32_t shapeType = 0;
    Extent box;
};

// The 100-byte header shared by main and index files.
class FileSHPInternal : public MappedStream {
public:
    explicit FileSHPInternal(const std::string& path) : MappedStream(path) {}
    // Reads the header from position 0; leaves the position at 100.
    const ShpHeader& ReadShpHeader();
    const ShpHeader& header() const { return header_; }

private:
    ShpHeader header_;
};

struct RecordHeader {
    int32_t number = 0;
    int64_t contentBytes = 0;  // after the shape type
    int32_t shapeType = 0;
    ShapeKind kind = kKindNone;
    const unsigned char* content = nullptr;  // just after the shape type
    int64_t contentOffset = 0;               // file offset of `content`
};

class FileSHP : public FileSHPInternal {
public:
    using FileSHPInternal::FileSHPInternal;
    bool AtEnd() const { return position() >= size(); }
    // Reads the record at the position, checks that it lies whole inside the
    // file and moves the position to the next record.
    RecordHeader ReadRecord();
};

// The index file: only its header is read; records are found by walking the
// main file.
using FileSHX = FileSHPInternal;

}  // namespace drovik
