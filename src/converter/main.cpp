// Drovik: turns a shapefile with its dBASE attributes into an ASCII DXF drawing.
#include "program.h"

int main(int argc, char** argv) { return drovik::RunDrovik(argc, argv); }
