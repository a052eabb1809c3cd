// The picture manifest: one line per baked bitmap, naming its SVG source, frame geometry
// and how its pixels are finished (keyed against magenta or flattened onto a colour).
#pragma once

#include <string>
#include <vector>

struct AssetSpec
{
    std::string output; // file name inside ImgData, e.g. "apple5.bmp"
    std::string svg;    // SVG template inside the source folder
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 1;
    int framesPerRow = 1;
    bool keyed = false; // true: magenta colour key; false: flattened onto `background`
    unsigned char background[3] = {0, 0, 0};
    bool mirror = false; // every frame flipped left to right after rendering
    int line = 0;        // manifest line, for error messages
};

// Reads the manifest. Line format (blank lines, lines starting with "#" and a trailing
// "# ..." after the options are skipped):
//   <output.bmp> <template.svg> <frameW>x<frameH> <frames> <perRow> keyed|#rrggbb [mirror]
// On failure returns false and describes the problem in `error`.
bool ReadManifest(const std::string& path, std::vector<AssetSpec>& assets, std::string& error);
