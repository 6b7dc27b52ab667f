// Times the point tab's XML reader on one element with many attributes:
// prints the seconds for each count and the time per attribute, which stays
// flat while the duplicate check grows linearly.
#include "workbench/points/xmlreader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        std::string xml = "<a";
        for (int k = 0; k < n; ++k) xml += " n" + std::to_string(k) + "=\"" + std::to_string(k) + "\"";
        xml += "/>";
        orv::clsXMLParser p;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = p.ParseBytes(xml);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%7d attributes: %.4f s, %.3f us per attribute%s\n", n, s, s * 1e6 / n, ok ? "" : " (parse failed)");
    }
    return 0;
}
