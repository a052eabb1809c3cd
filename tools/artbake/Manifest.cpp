// Parsing of the picture manifest (see Manifest.h for the line format).
#include "Manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Wants exactly seven characters, '#' and six hex digits, and reads them in pairs at offsets 1, 3
// and 5: "#1e90ff" gives 30, 144, 255.
bool ParseColour(const std::string& text, unsigned char rgb[3])
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (int i = 0; i < 3; ++i)
    {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 1 + 2 * i, "%2x", &value) != 1)
            return false;
        rgb[i] = static_cast<unsigned char>(value);
    }
    return true;
}
} // namespace

// Appends one AssetSpec for each picture line and stops at the first bad one; the specs of earlier
// lines then stay in `assets`, so a caller must look at the return value first.
bool ReadManifest(const std::string& path, std::vector<AssetSpec>& assets, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot open manifest " + path;
        return false;
    }
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text))
    {
        // Counted before any line is skipped, so that the number in messages and in spec.line
        // matches the one an editor shows.
        ++lineNo;
        std::istringstream words(text);
        AssetSpec spec;
        spec.line = lineNo;
        std::string size, finish, option;
        if (!(words >> spec.output) || spec.output[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        // Extraction stops at the first failure, so a missing word and a count that is not a
        // number both end here.
        if (!(words >> spec.svg >> size >> spec.frameCount >> spec.framesPerRow >> finish))
        {
            error = where + "expected <output> <svg> <W>x<H> <frames> <perRow> keyed|#rrggbb";
            return false;
        }
        if (std::sscanf(size.c_str(), "%dx%d", &spec.frameWidth, &spec.frameHeight) != 2 ||
            spec.frameWidth <= 0 || spec.frameHeight <= 0)
        {
            error = where + "bad frame size '" + size + "'";
            return false;
        }
        if (spec.frameCount <= 0 || spec.framesPerRow <= 0)
        {
            error = where + "frame count and frames per row must be positive";
            return false;
        }
        // A keyed picture leaves spec.background at black, while a colour is written straight into
        // it by ParseColour.
        if (finish == "keyed")
            spec.keyed = true;
        else if (!ParseColour(finish, spec.background))
        {
            error = where + "expected 'keyed' or a background colour #rrggbb, got '" + finish + "'";
            return false;
        }
        // Each word read has at least one character, so option[0] exists. A word starting with '#'
        // ends the options and the rest of the line is ignored.
        while (words >> option)
        {
            if (option == "mirror")
                spec.mirror = true;
            else if (option[0] == '#')
                break;
            else
            {
                error = where + "unknown option '" + option + "'";
                return false;
            }
        }
        assets.push_back(spec);
    }
    // A manifest of nothing but comments and blank lines counts as an error.
    if (assets.empty())
    {
        error = "manifest " + path + " lists no pictures";
        return false;
    }
    return true;
}
