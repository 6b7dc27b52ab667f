#pragma once
// The GPS formats behind the positions of GpsFormatFilter: the gpsbabel
// format of a position (catalogue table GPx) and what the installed
// gpsbabel can read.
#include <optional>
#include <set>
#include <string>

namespace orv {

// The formats of the installed gpsbabel, as it lists them itself.
struct GpsbabelFormats {
    bool ok = false;
    std::string error;               // why the list could not be had
    std::set<std::string> known;     // every format name
    std::set<std::string> readable;  // names that read waypoints, tracks or routes from a file
};

// Asks gpsbabel once per run of the program.
const GpsbabelFormats& installedGpsbabelFormats();

// Reads gpsbabel's own format list (one format a line: kind, capabilities,
// name, extension, description, separated by tabs).
GpsbabelFormats parseGpsbabelFormatList(const std::string& text);

// Empty when the installed gpsbabel reads the format (a gpsbabel format
// name, optionally followed by ",option=value..."); otherwise the message
// that refuses it.
std::string gpsbabelReadRefusal(const std::string& format, const std::string& displayName);

// True for a format that gpsbabel writes one kind of data into at a time:
// waypoints, tracks or routes, never two of them in one file. gpsbabel 1.8
// refuses "-w -r -t" for its universal CSV ("unicsv": "Invalid combination
// of -w, -t, -r selected. Use only one.").
bool gpsbabelWritesOneKind(const std::string& format);

// The gpsbabel format of a GpsFormatFilter position (1..92) from the
// catalogue table GPx; nullopt when the catalogue holds no row for it, with
// *error set when the catalogue itself cannot be read.
std::optional<std::string> gpsFormatCommand(int position, std::string* error = nullptr);

} // namespace orv
