// Expansion of the per-frame placeholders in SVG templates (see Template.h).
#include "Template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// std::getline gives no part after a trailing separator, so that empty part is added by hand:
// "a|b|" makes three parts, the last one empty. Empty text makes no parts at all, which the
// callers test for.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The whole text must be a number: strtod has to stop at the final NUL, so "2px" fails. Empty text
// would also stop there, hence the separate test for it.
bool ToNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// The extra %c detects trailing characters. "2-4" fills two fields and is a range with both ends
// included; "2-4x" fills three, then fails the single-number form as well and clears `ok`. The
// search returns at the first match without looking at later items.
bool InList(const std::string& list, int frame, bool& ok)
{
    ok = true;
    for (const auto& item : Split(list, ','))
    {
        int from = 0, to = 0;
        char extra = 0;
        if (std::sscanf(item.c_str(), "%d-%d%c", &from, &to, &extra) == 2)
        {
            if (frame >= from && frame <= to)
                return true;
        }
        else if (std::sscanf(item.c_str(), "%d%c", &from, &extra) == 1)
        {
            if (frame == from)
                return true;
        }
        else
            ok = false;
    }
    return false;
}

// Fixed notation with three decimals, so 2.5 becomes "2.500" and no exponent appears in the SVG.
std::string Format(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}
} // namespace

// Binary mode keeps the bytes as they are in the file. `text` is assigned only once the file is
// open.
bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Scans for pairs of '@' from left to right, copying the text between them and appending each
// value. Inserted values are not scanned again; an included file is expanded by its own recursive
// call before its text goes in.
bool ExpandTemplate(const std::string& text, const std::string& sourceDir, int frame,
                    int frameCount, std::string& result, std::string& error, int depth)
{
    // The outermost call has depth 0, so eight levels of includes work and the ninth is refused.
    // This also ends a file that includes itself.
    if (depth > 8)
    {
        error = "includes nested deeper than 8 levels";
        return false;
    }
    result.clear();
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const auto open = text.find('@', pos);
        if (open == std::string::npos)
            break;
        const auto close = text.find('@', open + 1);
        if (close == std::string::npos)
            break;
        const std::string token = text.substr(open + 1, close - open - 1);
        const auto colon = token.find(':');
        const std::string name = token.substr(0, colon);
        const std::string args = colon == std::string::npos ? "" : token.substr(colon + 1);
        std::string value;
        bool known = true;
        if (token == "F")
            value = std::to_string(frame);
        else if (name == "WAVE")
        {
            const auto parts = Split(args, ':');
            double amp = 0, harm = 0, phase = 0;
            if (parts.size() != 3 || !ToNumber(parts[0], amp) || !ToNumber(parts[1], harm) ||
                !ToNumber(parts[2], phase))
            {
                error = "bad placeholder @" + token + "@ (want @WAVE:amp:harm:phase@)";
                return false;
            }
            // The frame index runs to frameCount - 1, so with a whole harm the next frame would
            // equal frame 0 and the animation closes smoothly. For amp 10, harm 1, phase 0, frame
            // 2 of 8 has turn 0.25 and gives "10.000".
            const double turn = harm * frame / frameCount + phase;
            value = Format(amp * std::sin(2.0 * M_PI * turn));
        }
        else if (name == "ON")
        {
            bool ok = true;
            value = InList(args, frame, ok) ? "inline" : "none";
            // An empty list has no items to clear `ok`, so it needs its own test.
            if (!ok || args.empty())
            {
                error = "bad placeholder @" + token + "@ (want @ON:0,2-4@)";
                return false;
            }
        }
        else if (name == "PICK")
        {
            const auto choices = Split(args, '|');
            if (choices.empty())
            {
                error = "empty placeholder @" + token + "@";
                return false;
            }
            // With three choices, frames 0, 1 and 2 take their own and frame 7 takes the last,
            // index 2.
            value = choices[std::min<std::size_t>(frame, choices.size() - 1)];
        }
        else if (name == "INC")
        {
            const auto parts = Split(args, ':');
            int subFrame = frame;
            double number = 0;
            if (parts.empty() || parts.size() > 2 ||
                (parts.size() == 2 && !ToNumber(parts[1], number)))
            {
                error = "bad placeholder @" + token + "@ (want @INC:file.svg[:frame]@)";
                return false;
            }
            // The fraction is cut off. Only the frame changes: frameCount is passed on as it is,
            // so a @WAVE@ in the included file still divides by the outer count.
            if (parts.size() == 2)
                subFrame = static_cast<int>(number);
            std::string included;
            if (!ReadTextFile(sourceDir + "/" + parts[0], included))
            {
                error = "cannot read included file " + parts[0];
                return false;
            }
            // The nested call clears and fills `value`, not `result`, so the text gathered so far
            // survives.
            if (!ExpandTemplate(included, sourceDir, subFrame, frameCount, value, error, depth + 1))
            {
                // Each level puts its file name in front, so the message shows the chain of
                // includes that led to the problem.
                error = parts[0] + ": " + error;
                return false;
            }
        }
        else
            known = false;

        if (known)
        {
            result.append(text, pos, open - pos);
            result += value;
            pos = close + 1;
        }
        else
        {
            // Not a placeholder: keep the '@' and look again from the next character.
            result.append(text, pos, open + 1 - pos);
            // The closing '@' may open a real placeholder, so only the first one is passed over.
            // In "x@y@F@" for frame 3, "y" is unknown and "x@" is kept; the scan then finds "F"
            // and the result is "x@y3".
            pos = open + 1;
        }
    }
    // Copies what follows the last placeholder, including a single '@' without a partner.
    result.append(text, pos, std::string::npos);
    return true;
}
