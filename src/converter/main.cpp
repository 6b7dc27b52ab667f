#include <cstdio>
int main() {
    std::puts("Drovik [-o]  <shapefile> [dxffile]");
    return 0;
}
