#pragma once
// One GPS job of the queue, run to its end: straight through gpsbabel into
// another GPS format, or through the shapefile chain (gpsbabel to GPX unless
// the file is GPX already, the split into waypoint, track and route sets,
// and for MapInfo targets ogr2ogr per set). Every intermediate stays in a
// private folder inside "Output"; only finished results are moved into
// "Output", so nothing beside the input is ever written or deleted and an
// earlier result survives a failed run.
#include "batchjob.h"
#include "gpsjobs.h"

namespace orv::wb {

// Runs one job; the result's logLines name the files delivered. Existing
// files in "Output" are written over only with mayReplace's yes.
JobResult runGpsJob(const GpsJob& job, const ReplaceCheck& mayReplace = {});

} // namespace orv::wb
