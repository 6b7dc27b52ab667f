// libFuzzer target for the shapefile and dBASE readers and the DXF writer.
// Input: one flag byte (bit 0: an index file is present), the main file's
// length and the index file's length as 16-bit little-endian numbers, then
// the main file, the index file and the rest as the dBASE table. The files
// are written to a scratch folder, opened as a layer and converted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dxfwriter.h"
#include "shplayer.h"

namespace {

std::string g_dir;

void put(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_dir.empty()) {
        // The runner's scratch folder (bench/drovik_fuzz.sh makes one in memory).
        const char* dir = std::getenv("DROVIK_FUZZ_DIR");
        char tmpl[] = "/tmp/drovik_fuzz_XXXXXX";
        g_dir = dir ? dir : mkdtemp(tmpl) ? tmpl : "";
        if (g_dir.empty()) std::abort();
    }
    if (size < 5) return 0;
    const bool withIndex = data[0] & 1;
    size_t shpLen = data[1] | data[2] << 8;
    size_t shxLen = data[3] | data[4] << 8;
    data += 5;
    size -= 5;
    if (shpLen > size) shpLen = size;
    if (shxLen > size - shpLen) shxLen = size - shpLen;
    const std::string base = g_dir + "/f";
    put(base + ".shp", data, shpLen);
    if (withIndex)
        put(base + ".shx", data + shpLen, shxLen);
    else
        ::unlink((base + ".shx").c_str());
    put(base + ".dbf", data + shpLen + shxLen, size - shpLen - shxLen);
    try {
        drovik::LayerSHP layer(base + ".shp");
        layer.OpenLayer();
        drovik::WriteDxfFromLayer(layer, base + ".dxf", layer.extent());
    } catch (const drovik::EGIS_Exception&) {
        // Refused with a message: what the converter reports.
    }
    ::unlink((base + ".dxf").c_str());
    return 0;
}
