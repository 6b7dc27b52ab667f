/*
 * Builds caption texts from numbers and names; code comparing such texts has to trim the leading
 * blank first.
 */
#include "datasetinfo.h"
#include "common/numtext.h"

namespace orv {

std::string wholeText(long long v) { return std::to_string(v); }
std::string blankWholeText(long long v) { return " " + std::to_string(v); }
std::string blankRealText(double v) { return " " + fmtG15(v); }
std::string blankNameText(const std::string& name) { return " " + name; }

} // namespace orv
