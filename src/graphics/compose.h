// The picture of the terminal window: the text layer with the graphics layer
// drawn over it, black graphics pixels letting the text show through. Used
// by the main window's painting, the replay tool and the tests.
#pragma once

#include <QImage>

#include "model/gfx_layer.h"

namespace vex {

// A copy of text with every non-black pixel of gfx over it, when gfx is
// visible; the layers meet at their top-left corners.
QImage ComposeLayers(const QImage& text, const GfxLayer& gfx);

}  // namespace vex
