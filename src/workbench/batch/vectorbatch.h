#pragma once
// The vector tab's batch run: each queued file is translated by ogr2ogr in
// a private work folder inside its "Output" folder; a DXF job goes through a
// shapefile and the converter Drovik, a KML job through the program's KML
// rewrite with the batch's fixed style, a KMZ job is that KML packed into a
// ZIP archive. Only finished results are moved into "Output"; a failed job
// keeps an earlier result there and the others go on.
#include "batchjob.h"
#include "vectorjobs.h"
#include "vectorkml/ogrkml.h"

#include <functional>
#include <string>
#include <vector>

namespace orv::wb {

struct VectorBatchSettings {
    std::string areaType = "Filled"; // the vector style dialog's area type
    std::string drovikPath;          // full path of the converter
};

// The converter beside the running program.
std::string drovikBesideProgram();

// The fixed style of the batch's KML documents.
KmlRewriteOptions vectorBatchKmlOptions(const std::string& areaType, const std::string& folderName);

// The ogr2ogr arguments that translate the job into `target` (a full path).
// Empty, with error set, when the job cannot be translated as it stands
// (unknown target, missing coordinate system, crop edges that are not
// numbers).
std::vector<std::string> vectorOgrArgs(const VectorJob& job, const std::string& target, std::string& error);

// The failure of a job whose input holds no features (within its crop
// window, when it has one), naming the file and the window.
std::string vectorNoFeaturesText(const VectorJob& job);

// Runs one job. An input that has changed since Add read it fails the job
// before anything is written. On success the result files are in the job's
// "Output" folder and logLines name them. Existing files there are written over only
// with mayReplace's yes. An input without features (in the crop window) is
// no result: the job fails (vectorNoFeaturesText); so does a result that
// holds fewer features than the input gave, nothing delivered.
JobResult runVectorJob(const VectorJob& job, const VectorBatchSettings& settings, const ReplaceCheck& mayReplace = {});

// Runs the queue in order; one failing job does not stop the others.
// mayReplace(i, files) decides for job i.
BatchSummary runVectorBatch(const std::vector<VectorJob>& jobs, const VectorBatchSettings& settings,
                            const std::function<void(size_t, size_t)>& onStart = {},
                            const std::function<void(size_t, const JobResult&)>& onDone = {},
                            const std::function<bool(size_t, const Replacement&)>& mayReplace = {});

// Texts of the run.
extern const char* const kVectorRunStarted;    // "Batch Translation Started!"
extern const char* const kVectorRunWithErrors; // "Translation is Complete with Errors!"
extern const char* const kVectorRunFinished;   // "The Translation is finished successfuly!"

} // namespace orv::wb
