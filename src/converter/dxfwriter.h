// The ASCII DXF writer: every shape of a layer as POINT or POLYLINE entities
// carrying its attribute values as extended data of the application "ADE".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The characters of a text as the drawing (Windows-1252) writes them, one
// entry per character: a UTF-8 text (utf8 true) is recoded, a character the
// code page lacks becomes the escape "\U+XXXX"; other texts are bytes of
// the code page already and stay as they are.
std::vector<std::string> DrawingCharacters(const std::string& text, bool utf8);
std::string DrawingText(const std::string& text, bool utf8);

// A group 1000 value holds at most 255 bytes.
constexpr size_t kMaxExtendedDataBytes = 255;
// key (already in the drawing's code page) followed by value, cut at a
// character boundary to fit the limit.
std::string ExtendedDataValue(const std::string& key, const std::string& value, bool utf8);

// Writes the drawing of `layer` to `target` under a new unique temporary
// name in the target's folder (TemporaryNameFor), which replaces the target
// at the end; a drawing that replaces an existing file keeps that file's
// permissions. An interrupt stops the writing, or keeps a finished drawing
// from replacing the target, and raises `Interrupted`. A shape
// with a coordinate that is no number is left out and counted in *skipped;
// a shape written without a row in the layer's table (it holds fewer rows
// than there are shapes) is counted in *withoutRow.
// Returns false when the layer has no shape to write (no file is created or
// changed). On any failure the temporary file is removed, the target is left
// as it was and the error is raised.
bool WriteDxfFromLayer(LayerSHP& layer, const std::string& target, const Extent& extent,
                       int64_t* skipped = nullptr, int64_t* withoutRow = nullptr);

// The temporary file being written, or nullptr; read by the interrupt
// handler so that an interrupted run leaves no partial file behind.
const char* ActiveTemporaryFile();

// The pattern of the temporary name of a drawing: the drawing's name (cut
// when the whole would be too long for the folder), ".drovik-", the
// writing process's id and start time (clock ticks since boot, which tell
// it from a later process of the same id), "-" and six unique characters,
// e.g. "roads.dxf.drovik-4711-123456-XXXXXX". Empty when the process's
// start time cannot be read.
std::string TemporaryNameFor(const std::string& target);

// Removes the temporary files that runs of this program left in the folder
// of `target` when they were killed: only regular files of this user, not
// reached through a link, whose name has the pattern above with a process
// that no longer runs (no process of that id, or one started at another
// time), which no running process holds locked, and which are empty or
// begin as a drawing does. Returns the paths removed.
std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::string& target);

}  // namespace drovik
