#include "shapefile.h"

namespace drovik {

ShapeKind KindOfShapeType(int32_t t) {
    switch (t) {
    case 1: case 11: case 21: return kKindPoint;
    case 8: case 18: case 28: return kKindMultipoint;
    case 3: case 13: case 23: return kKindArc;
    case 5: case 15: case 25: return kKindPolygon;
    default: return kKindNone;
    }
}

const ShpHeader& FileSHPInternal::ReadShpHeader() {
    At(0, 100);  // a file shorter than its header is corrupt
    Seek(0);
    header_.fileCode = ReadBE32();
    for (int i = 0; i < 5; ++i) ReadBE32();
    header_.fileLengthBytes = int64_t(ReadBE32()) * 2;
    header_.version = ReadLE32();
    header_.shapeType = ReadLE32();
    header_.box.xmin = ReadDouble();
    header_.box.ymin = ReadDouble();
    header_.box.xmax = ReadDouble();
    header_.box.ymax = ReadDouble();
    for (int i = 0; i < 8; ++i) ReadBE32();  // z and m ranges, unused
    return header_;
}

RecordHeader FileSHP::ReadRecord() {
    RecordHeader r;
    const int64_t start = position();
    const unsigned char* p = At(start, 12);
    r.number = LoadBE32(p);
    r.contentBytes = int64_t(LoadBE32(p + 4)) * 2;
    // The content holds at least the shape type and lies whole in the file;
    // a negative or oversized length is a corrupt file, never a loop.
    if (r.contentBytes < 4) Corrupt();
    At(start + 8, r.contentBytes);
    r.shapeType = LoadLE32(p + 8);
    r.kind = KindOfShapeType(r.shapeType);
    r.content = p + 12;
    r.contentOffset = start + 12;
    r.contentBytes -= 4;
    Seek(start + 8 + r.contentBytes + 4);
    return r;
}

}  // namespace drovik
