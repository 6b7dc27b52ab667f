#pragma once
// The mark this program writes into every raster it makes beside the user's
// data under a name of its own choosing (a metadata item of the raster). A
// later run replaces such a file only when it carries the mark; a file of
// that name without it is the user's and stays untouched.
#include <string>
#include <vector>

namespace orv {

// True when the raster opens and carries the mark.
bool carriesOutputMark(const std::string& path);

// Writes the mark, naming the file the raster was made from; false when
// the raster cannot be opened for update.
bool markOutput(const std::string& path, const std::string& source);

// Removes a raster and its auxiliary ".aux.xml".
void removeOutput(const std::string& path);

// Makes way for an output about to be written: nothing to do when there is
// no file of that name; a marked one is removed. Returns why the way stays
// blocked (a file of the user's, or one that cannot be removed), naming the
// file; empty when the name is free. Companions are the files the tool
// writes beside the raster (its world file): they go with a marked raster,
// but one standing without it is the user's and blocks the way too.
std::string makeWayForOutput(const std::string& path, const std::vector<std::string>& companions = {});

} // namespace orv
