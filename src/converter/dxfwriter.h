// The ASCII DXF writer: every shape of a layer as POINT or POLYLINE entities
// carrying its attribute values as extended data of the application "ADE".
#pragma once

#include <string>

#include "dbasefile.h"
#include "giscore.h"
#include "shplayer.h"

namespace drovik {

// The text of an attribute value in the extended data (C locale; dates as
// yyyy-mm-dd).
std::string FormatValue(const DbfValue& v);

// Replaces control bytes with blanks so that a value cannot break the
// drawing's line pairs.
std::string BlankControls(std::string s);

// Writes the drawing of `layer` to `target` under the temporary name
// target + "~tmp", which replaces the target at the end. Returns false when
// the layer has no shape to write (no file is created or changed). On any
// failure the temporary file is removed, the target is left as it was and
// the error is raised.
bool WriteDxfFromLayer(LayerSHP& layer, const std::string& target, const Extent& extent);

// The temporary file being written, or nullptr; read by the interrupt
// handler so that an interrupted run leaves no partial file behind.
const char* ActiveTemporaryFile();

}  // namespace drovik
