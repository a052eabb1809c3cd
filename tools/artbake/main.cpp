// artbake: bakes the game's pictures. Every picture in the manifest is rendered frame by
// frame from its SVG template with rsvg-convert, finished (keyed against magenta with a hard
// alpha threshold, or flattened onto its background), laid out as a sheet and written as a
// classic 24-bit Windows BMP. A contact sheet PNG shows every frame for a quick look.
//
//   artbake <manifest> <source-dir> <output-dir> <work-dir> <rsvg-convert> [<contact.png>]
#include "Manifest.h"
#include "Template.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Fills the transparent pixels of keyed pictures. Both finishing functions move visible pixels off
// this exact value.
constexpr std::uint8_t kKey[3] = {255, 0, 255};
// Backdrop of the contact sheet, also standing in there for keyed pixels.
constexpr std::uint8_t kGrey[3] = {128, 128, 128};
constexpr int kAlphaThreshold = 128;

// An RGB picture with a mask telling which pixels are the colour key.
struct Picture
{
    int width = 0;
    int height = 0;
    // Both vectors use the same pixel index y * width + x, times 3 for `rgb`. Code that moves
    // pixels must move both, or the mask no longer fits the colours.
    std::vector<std::uint8_t> rgb;   // 3 bytes a pixel, rows top to bottom
    std::vector<std::uint8_t> keyed; // 1 where the pixel is transparent (key colour)

    Picture() = default;
    Picture(int w, int h, const std::uint8_t fill[3], bool key)
        : width(w), height(h), rgb(std::size_t(w) * h * 3), keyed(std::size_t(w) * h, key ? 1 : 0)
    {
        for (std::size_t i = 0; i < keyed.size(); ++i)
            std::copy(fill, fill + 3, &rgb[i * 3]);
    }
    // Does no range check, so x and y must lie inside the picture. In a picture 10 wide, pixel (3,
    // 2) starts at byte (2 * 10 + 3) * 3 = 69.
    std::uint8_t* At(int x, int y) { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written as a closing quote, an escaped quote and a reopening one: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One test at the end also covers a failed open, because the stream stays in its failed state
// through the write.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A name that already exists is fine, so repeated runs can use the same folders. Only the last
// level is created; its parents must be there.
bool MakeDir(const std::string& path, std::string& error)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    error = "cannot create folder " + path;
    return false;
}

// Renders an SVG file to an RGBA picture of exactly width x height; the alpha channel is
// returned beside the colours (straight, not premultiplied).
bool RenderSvg(const std::string& rsvg, const std::string& svgPath, const std::string& pngPath,
               int width, int height, std::vector<std::uint8_t>& rgba, std::string& error)
{
    // The command goes through the shell, so the program name and both paths are quoted; the sizes
    // are plain integers.
    const std::string command = Quote(rsvg) + " --width=" + std::to_string(width) +
                                " --height=" + std::to_string(height) + " --format=png -o " +
                                Quote(pngPath) + " " + Quote(svgPath);
    const int status = std::system(command.c_str());
    // Covers three failures: no child could be started, the shell was ended by a signal, or the
    // command returned an error, which includes the shell's 127 for a program it cannot find.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        error = "rsvg-convert failed on " + svgPath;
        return false;
    }
    SDL_Surface* loaded = IMG_Load(pngPath.c_str());
    if (!loaded)
    {
        error = "cannot load " + pngPath + ": " + IMG_GetError();
        return false;
    }
    // RGBA32 means R, G, B, A in memory order on any byte order, which is what the finishing
    // functions index as p[0] to p[3].
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the result is tested, so a failed conversion does not leak the loaded picture.
    SDL_FreeSurface(loaded);
    if (!surface)
    {
        error = std::string("cannot convert ") + pngPath + ": " + SDL_GetError();
        return false;
    }
    // The finishing functions index the buffer by the frame's own size, so a picture of another
    // size has to stop here.
    if (surface->w != width || surface->h != height)
    {
        error = svgPath + " rendered as " + std::to_string(surface->w) + "x" +
                std::to_string(surface->h) + ", want " + std::to_string(width) + "x" +
                std::to_string(height);
        SDL_FreeSurface(surface);
        return false;
    }
    rgba.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        // SDL may pad its rows, so each one is found through `pitch` and copied into a buffer
        // without padding.
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        std::copy(row, row + width * 4, &rgba[std::size_t(y) * width * 4]);
    }
    SDL_FreeSurface(surface);
    return true;
}

// Keyed pictures: alpha >= 128 keeps the pixel's own colour fully opaque, anything else
// becomes the key. Opaque colours close to magenta are nudged toward red, so that no
// visible pixel can be mistaken for the key. Returns the number of nudged pixels.
int FinishKeyed(const std::vector<std::uint8_t>& rgba, Picture& frame)
{
    int nudged = 0;
    for (int i = 0; i < frame.width * frame.height; ++i)
    {
        const std::uint8_t* p = &rgba[std::size_t(i) * 4];
        std::uint8_t* out = &frame.rgb[std::size_t(i) * 3];
        if (p[3] < kAlphaThreshold)
        {
            std::copy(kKey, kKey + 3, out);
            frame.keyed[i] = 1;
            continue;
        }
        std::copy(p, p + 3, out);
        frame.keyed[i] = 0;
        // An opaque (200, 90, 210) becomes (200, 90, 170). The new blue lies below 190, so the
        // pixel no longer passes this test. Pixels that became the key never get here.
        if (out[0] >= 190 && out[1] <= 100 && out[2] >= 190)
        {
            out[2] = 170;
            ++nudged;
        }
    }
    return nudged;
}

// Unkeyed pictures: blended onto the background colour; exact magenta is nudged away.
void FinishOpaque(const std::vector<std::uint8_t>& rgba, const unsigned char background[3],
                  Picture& frame)
{
    for (int i = 0; i < frame.width * frame.height; ++i)
    {
        const std::uint8_t* p = &rgba[std::size_t(i) * 4];
        std::uint8_t* out = &frame.rgb[std::size_t(i) * 3];
        // Adding 127 before dividing by 255 rounds to the nearest value. Colour 200 at alpha 128
        // over 100 gives (25600 + 12700 + 127) / 255 = 150. Alpha 255 returns the colour itself
        // and alpha 0 the background.
        for (int c = 0; c < 3; ++c)
            out[c] =
                static_cast<std::uint8_t>((p[c] * p[3] + background[c] * (255 - p[3]) + 127) / 255);
        // Tested after blending, since the mix or the background itself can also come out as exact
        // magenta.
        if (out[0] == 255 && out[1] == 0 && out[2] == 255)
            out[2] = 250;
        frame.keyed[i] = 0;
    }
}

// Swaps pixels in pairs from the outside in, colours and mask together. With width 5, columns 0
// and 4 and columns 1 and 3 change places and column 2 stays; going past the middle would swap
// them back.
void Mirror(Picture& frame)
{
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width / 2; ++x)
        {
            const int a = y * frame.width + x;
            const int b = y * frame.width + frame.width - 1 - x;
            std::swap_ranges(&frame.rgb[a * 3], &frame.rgb[a * 3 + 3], &frame.rgb[b * 3]);
            std::swap(frame.keyed[a], frame.keyed[b]);
        }
}

// Copies colours and mask without blending, so key pixels overwrite what was there. Pixels falling
// outside the target are skipped.
void Paste(const Picture& from, Picture& to, int left, int top)
{
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= to.width || ty >= to.height)
                continue;
            const std::size_t s = std::size_t(y) * from.width + x;
            std::copy(&from.rgb[s * 3], &from.rgb[s * 3 + 3], to.At(tx, ty));
            to.keyed[std::size_t(ty) * to.width + tx] = from.keyed[s];
        }
}

bool SaveBmp(const Picture& picture, const std::string& path, std::string& error)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 24, SDL_PIXELFORMAT_BGR24);
    if (!surface)
    {
        error = std::string("cannot create surface: ") + SDL_GetError();
        return false;
    }
    // SDL_PIXELFORMAT_BGR24 keeps the bytes in B, G, R order in memory, as a BMP file does.
    for (int y = 0; y < picture.height; ++y)
    {
        // Rows are addressed through `pitch`, because 24-bit surfaces may have padding at the end
        // of a row.
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
        const std::uint8_t* src = &picture.rgb[std::size_t(y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x)
        {
            // Red and blue change places, as Picture stores R, G, B.
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    // The result is kept in `ok` so that the surface is freed on success and on failure alike,
    // after the error text has been taken.
    const bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    if (!ok)
        error = "cannot write " + path + ": " + SDL_GetError();
    SDL_FreeSurface(surface);
    return ok;
}

// Keeps the finished frames after their sheet has been saved, since the contact sheet is drawn
// from them.
struct Baked
{
    AssetSpec spec;
    std::vector<Picture> frames;
};

// Takes one manifest entry from template to saved sheet. Each frame is expanded, written to the
// work folder, rendered, finished, mirrored if asked and pasted into its cell. A failure returns
// at once and can leave `baked` partly filled.
bool BakeAsset(const AssetSpec& spec, const std::string& sourceDir, const std::string& outDir,
               const std::string& workDir, const std::string& rsvg, Baked& baked,
               std::string& error)
{
    std::string templateText;
    if (!ReadTextFile(sourceDir + "/" + spec.svg, templateText))
    {
        error = "cannot read " + spec.svg;
        return false;
    }
    // "apple5.bmp" gives "apple5", so the work files are apple5_0.svg, apple5_0.png and so on. A
    // name without a dot is used whole.
    const std::string stem = spec.output.substr(0, spec.output.rfind('.'));
    // Rounds up: 10 frames at 4 per row need (10 + 3) / 4 = 3 rows. ReadManifest has refused
    // counts below 1, so the division is valid.
    const int rows = (spec.frameCount + spec.framesPerRow - 1) / spec.framesPerRow;
    // Fewer frames than fit in a row make a narrower sheet: 3 frames at 8 per row give 3 columns.
    const int columns = std::min(spec.frameCount, spec.framesPerRow);
    // The fill remains visible in the cells left over in the last row, so they must already hold
    // the key or the background.
    Picture sheet(columns * spec.frameWidth, rows * spec.frameHeight,
                  spec.keyed ? kKey : spec.background, spec.keyed);
    baked.spec = spec;
    for (int f = 0; f < spec.frameCount; ++f)
    {
        std::string svg;
        if (!ExpandTemplate(templateText, sourceDir, f, spec.frameCount, svg, error))
        {
            // ExpandTemplate does not know which template or frame it works for, so both are added
            // here.
            error = spec.svg + " frame " + std::to_string(f) + ": " + error;
            return false;
        }
        const std::string base = workDir + "/" + stem + "_" + std::to_string(f);
        if (!WriteTextFile(base + ".svg", svg))
        {
            error = "cannot write " + base + ".svg";
            return false;
        }
        std::vector<std::uint8_t> rgba;
        if (!RenderSvg(rsvg, base + ".svg", base + ".png", spec.frameWidth, spec.frameHeight, rgba,
                       error))
            return false;
        // The fill is only a start value: both finishing functions overwrite every pixel.
        Picture frame(spec.frameWidth, spec.frameHeight, kKey, spec.keyed);
        if (spec.keyed)
        {
            const int nudged = FinishKeyed(rgba, frame);
            if (nudged > 0)
                std::fprintf(stderr,
                             "artbake: warning: %s frame %d: %d near-magenta pixels nudged\n",
                             spec.output.c_str(), f, nudged);
        }
        else
            FinishOpaque(rgba, spec.background, frame);
        // Done before pasting and storing, so that the sheet and the contact sheet show the same
        // flipped frame.
        if (spec.mirror)
            Mirror(frame);
        // Cells fill from left to right, then downward: at 4 per row, frame 5 goes to column 1 of
        // row 1, both counted from 0.
        Paste(frame, sheet, (f % spec.framesPerRow) * spec.frameWidth,
              (f / spec.framesPerRow) * spec.frameHeight);
        // Moving empties `frame`, so this has to follow the paste.
        baked.frames.push_back(std::move(frame));
    }
    return SaveBmp(sheet, outDir + "/" + spec.output, error);
}

// Halves a picture by averaging 2x2 blocks (keyed pixels count as grey).
Picture Half(const Picture& from)
{
    // An odd last column or row is dropped, so 5x5 becomes 2x2 and every 2x2 block lies inside the
    // source.
    Picture to(from.width / 2, from.height / 2, kGrey, false);
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                    {
                        const std::size_t s = std::size_t(2 * y + dy) * from.width + 2 * x + dx;
                        // Using grey here keeps the magenta of key pixels from bleeding into the
                        // edges of the small picture.
                        sum += from.keyed[s] ? kGrey[c] : from.rgb[s * 3 + c];
                    }
                to.At(x, y)[c] = static_cast<std::uint8_t>(sum / 4);
            }
    return to;
}

// Every frame of every picture on grey, each picture under a label; screens at half size.
bool WriteContactSheet(const std::vector<Baked>& all, const std::string& rsvg,
                       const std::string& workDir, const std::string& path, std::string& error)
{
    constexpr int kMaxWidth = 1400, kGap = 6, kLabel = 20, kMargin = 12;
    struct Item
    {
        std::vector<Picture> frames;
        // `w` and `h` cover the label and all cells of the picture; `x` and `y` are set in the
        // second pass.
        int perRow = 1, cellW = 0, cellH = 0, w = 0, h = 0, x = 0, y = 0;
        std::string label;
    };
    std::vector<Item> items;
    for (const auto& baked : all)
    {
        Item item;
        const bool large = baked.spec.frameWidth >= 500;
        for (const auto& frame : baked.frames)
            item.frames.push_back(large ? Half(frame) : frame);
        // The first frame stands for all, as the frames of one picture share one size, and
        // frameCount is at least 1.
        item.cellW = item.frames[0].width;
        item.cellH = item.frames[0].height;
        // The last cell needs no gap after it, so one gap is added to the width before dividing.
        // Cells 40 wide give 1406 / 46 = 30, taking 30 * 46 - 6 = 1374 pixels. The lower limit of
        // 1 is for a cell wider than the sheet.
        item.perRow = std::max(
            1, std::min<int>(item.frames.size(), (kMaxWidth + kGap) / (item.cellW + kGap)));
        const int rows = (int(item.frames.size()) + item.perRow - 1) / item.perRow;
        // A picture with few or small frames still gets 220 pixels for its label.
        item.w = std::max(220, item.perRow * (item.cellW + kGap) - kGap);
        // Two rows of cells 40 high take 20 + 2 * 46 - 6 = 106 pixels.
        item.h = kLabel + rows * (item.cellH + kGap) - kGap;
        item.label = baked.spec.output + "  " + std::to_string(baked.spec.frameWidth) + "x" +
                     std::to_string(baked.spec.frameHeight) + " x" +
                     std::to_string(baked.frames.size()) + (baked.spec.keyed ? "  keyed" : "") +
                     (large ? "  (half size)" : "");
        items.push_back(std::move(item));
    }
    int x = kMargin, y = kMargin, rowH = 0, width = 0;
    for (auto& item : items)
    {
        // The first item of a row never wraps, so one wider than kMaxWidth is placed instead of
        // leaving an empty row above it.
        if (x > kMargin && x + item.w > kMargin + kMaxWidth)
        {
            x = kMargin;
            // The next row starts below the tallest item of this one, so rowH must be used before
            // it is reset.
            y += rowH + 2 * kGap;
            rowH = 0;
        }
        item.x = x;
        item.y = y;
        x += item.w + 3 * kGap;
        rowH = std::max(rowH, item.h);
        // Follows the rightmost edge over all rows, so the sheet is only as wide as its content
        // and can exceed kMaxWidth for an oversized item.
        width = std::max(width, item.x + item.w + kMargin);
    }
    // `y` and rowH still describe the last row, so their sum is the bottom edge of the content.
    Picture sheet(width, y + rowH + kMargin, kGrey, false);
    for (const auto& item : items)
    {
        // Every label reuses the same two work files, which works because RenderSvg has read the
        // pixels back before the next label is written.
        const std::string svgPath = workDir + "/contact_label.svg";
        const std::string svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(item.w) +
            "' height='18'><text x='0' y='14' font-family='FreeSans' font-weight='bold' "
            "font-size='13' fill='#ffffff'>" +
            item.label + "</text></svg>";
        std::vector<std::uint8_t> rgba;
        if (!WriteTextFile(svgPath, svg) ||
            !RenderSvg(rsvg, svgPath, workDir + "/contact_label.png", item.w, 18, rgba, error))
        {
            error = "contact sheet label: " + error;
            return false;
        }
        // At 18 pixels high the label leaves 2 of the kLabel pixels free above the frames.
        Picture label(item.w, 18, kGrey, false);
        FinishOpaque(rgba, kGrey, label);
        Paste(label, sheet, item.x, item.y);
        for (std::size_t f = 0; f < item.frames.size(); ++f)
        {
            // Works on a copy, because the items are const here and the key pixels are to be shown
            // in grey instead of magenta.
            Picture frame = item.frames[f];
            for (std::size_t i = 0; i < frame.keyed.size(); ++i)
                if (frame.keyed[i])
                    std::copy(kGrey, kGrey + 3, &frame.rgb[i * 3]);
            // Uses the same cell step, size plus gap, as the sizes worked out in the first pass;
            // changing one without the other makes frames overlap or leave the item's area.
            Paste(frame, sheet, item.x + int(f % item.perRow) * (item.cellW + kGap),
                  item.y + kLabel + int(f / item.perRow) * (item.cellH + kGap));
        }
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, sheet.width, sheet.height, 24, SDL_PIXELFORMAT_RGB24);
    if (!surface)
    {
        error = std::string("cannot create surface: ") + SDL_GetError();
        return false;
    }
    for (int row = 0; row < sheet.height; ++row)
        std::copy(&sheet.rgb[std::size_t(row) * sheet.width * 3],
                  &sheet.rgb[std::size_t(row + 1) * sheet.width * 3],
                  static_cast<std::uint8_t*>(surface->pixels) + row * surface->pitch);
    // The error text is read before the surface is freed, and the surface is freed on both
    // outcomes.
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok)
        error = "cannot write " + path + ": " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}
} // namespace

// Returns 2 for a wrong number of arguments, 1 when a step fails and 0 when everything was
// written.
int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7)
    {
        std::fprintf(stderr, "usage: artbake <manifest> <source-dir> <output-dir> <work-dir> "
                             "<rsvg-convert> [<contact-sheet.png>]\n");
        return 2;
    }
    const std::string manifest = argv[1], sourceDir = argv[2], outDir = argv[3], workDir = argv[4],
                      rsvg = argv[5];
    std::string error;
    std::vector<AssetSpec> assets;
    // The manifest is read first, so a bad one is reported before any folder is created.
    if (!ReadManifest(manifest, assets, error) || !MakeDir(outDir, error) ||
        !MakeDir(workDir, error))
    {
        std::fprintf(stderr, "artbake: error: %s\n", error.c_str());
        return 1;
    }
    std::vector<Baked> all;
    for (const auto& spec : assets)
    {
        Baked baked;
        // The first failure ends the run; sheets saved before it stay in the output folder.
        if (!BakeAsset(spec, sourceDir, outDir, workDir, rsvg, baked, error))
        {
            std::fprintf(stderr, "artbake: error: %s (manifest line %d): %s\n", spec.output.c_str(),
                         spec.line, error.c_str());
            return 1;
        }
        all.push_back(std::move(baked));
    }
    // The contact sheet is drawn only when its path was given, after all pictures have been baked.
    if (argc == 7 && !WriteContactSheet(all, rsvg, workDir, argv[6], error))
    {
        std::fprintf(stderr, "artbake: error: %s\n", error.c_str());
        return 1;
    }
    std::printf("artbake: %zu pictures baked into %s\n", all.size(), outDir.c_str());
    return 0;
}
