// libFuzzer target for the point tab's text loader. Input: one byte whose
// low two bits pick the separator (TAB, ";", ",", blank) and whose bit 2
// ticks "User First Row as Column Header", then the file's bytes.
#include "workbench/points/textloader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char kSeparators[4] = {'\t', ';', ',', ' '};
    orv::TextTableOptions opt;
    opt.separator = kSeparators[data[0] & 3];
    opt.firstRowHeader = data[0] & 4;
    orv::LoadedTable t = orv::parseTextTable(std::string(reinterpret_cast<const char*>(data + 1), size - 1), opt);
    if (!t.ok) {
        if (t.error.empty() || !t.rows.empty()) std::abort();
        return 0;
    }
    for (const auto& row : t.rows)
        if (row.size() != t.headers.size()) std::abort();
    return 0;
}
