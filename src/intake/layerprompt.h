#pragma once
// The question for the layer to open in a file that holds several layers
// (a personal geodatabase): one text for the main window and the
// translator.
#include <string>

class QWidget;

namespace orv {

// Asks for the layer name, offering "Layer Name". False when the user
// cancels or leaves the answer empty; layer then stays as it was.
bool askLayerName(QWidget* parent, std::string& layer);

} // namespace orv
