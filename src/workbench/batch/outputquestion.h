#pragma once
// The one question every batch tab asks before existing files in a job's
// "Output" folder are written over: at the add (or, on the DEM tab, at the
// start) for the files that are there then, and at the run for files that
// appeared or changed since. It names the files, shows the stop icon and a
// Help button, and No is the button Return presses.
#include "batchjob.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace orv {

// A message box with the warning icon: the box of a finished job whose tool
// reported errors (wb::jobToolErrorsMessage).
void warningBox(QWidget* parent, const std::string& text);

// Asks a question made by wb::overwriteQuestion under the caption ("Raster
// File Exists", ...). True for Yes only.
bool askWriteOver(QWidget* parent, const QString& caption, const std::string& question);

// The check a run hands to a job: files the consent covers pass, any other
// is asked about (what would be written over and what removed); noun names
// one file in the text ("raster file").
wb::ReplaceCheck writeOverCheck(QWidget* parent, const QString& caption, const std::string& noun,
                                const wb::OutputConsent& agreed);

} // namespace orv
