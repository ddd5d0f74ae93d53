// The graphics layer (Image2): a bitmap of 80 x 24 cells over the text layer,
// black being its transparent colour, hidden until a graphics command shows it.
#pragma once

#include <QImage>

namespace vex {

class GfxLayer {
public:
    // A new black bitmap of the given pixel size.
    void SetUp(int width, int height) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(0xFF000000u);
    }
    QImage image;
    bool Visible = false;
};

}  // namespace vex
