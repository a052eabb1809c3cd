// Line and word reading, number parsing and key=value settings for the text sources.
#include "TextSource.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace synth
{

// Turns a text file into numbered lines of words, and the key=value words of a line into checked
// settings. Parse fills two maps with the same keys, one holding the text and one recording
// whether a getter asked for it, so CheckAllUsed belongs after the last getter call. Failures come
// back as false, with a message from everything but ParseNumber.
bool ReadSource(const std::string& path, std::vector<SourceLine>& lines, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    lines.clear();
    std::string text;
    int number = 0;
    while (std::getline(file, text))
    {
        // Counts blank and comment-only lines too, so that error messages point at the real line
        // of the file.
        ++number;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        std::istringstream words(text);
        SourceLine line;
        line.number = number;
        std::string word;
        while (words >> word)
            line.words.push_back(word);
        if (!line.words.empty())
            lines.push_back(line);
    }
    // The loop ends at end of file as well as on a read error; only the latter sets bad().
    if (file.bad())
    {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    // strtod never resets errno, so a stale error would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // "1.5x" fails because parsing stops at the x, "1e999" because it overflows; "inf" parses
    // cleanly and needs the isfinite test. On failure `value` stays untouched.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string Where(const std::string& path, int line)
{
    return path + ":" + std::to_string(line) + ": ";
}

bool KeyValues::Parse(const std::vector<std::string>& words, std::size_t first, std::string& error)
{
    for (std::size_t i = first; i < words.size(); ++i)
    {
        const std::size_t eq = words[i].find('=');
        // Refuses "gain", "=1" and "gain="; "a=b=c" passes as key "a" with text "b=c".
        if (eq == std::string::npos || eq == 0 || eq + 1 == words[i].size())
        {
            error = "expected key=value, got '" + words[i] + "'";
            return false;
        }
        const std::string key = words[i].substr(0, eq);
        if (m_values.count(key) != 0)
        {
            error = "'" + key + "' given twice";
            return false;
        }
        m_values[key] = words[i].substr(eq + 1);
        m_used[key] = false;
    }
    return true;
}

bool KeyValues::Number(const std::string& key, double fallback, double& value, std::string& error)
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
    {
        value = fallback;
        return true;
    }
    m_used[key] = true;
    if (!ParseNumber(it->second, value))
    {
        error = "'" + key + "' needs a number, got '" + it->second + "'";
        return false;
    }
    return true;
}

bool KeyValues::NumberIn(const std::string& key, double fallback, double low, double high,
                         double& value, std::string& error)
{
    if (!Number(key, fallback, value, error))
        return false;
    // The fallback is checked as well, so a default outside the range fails even when the key is
    // absent.
    if (value < low || value > high)
    {
        std::ostringstream message;
        message << "'" << key << "' must lie within " << low << " and " << high;
        error = message.str();
        return false;
    }
    return true;
}

std::string KeyValues::Text(const std::string& key, const std::string& fallback)
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    m_used[key] = true;
    return it->second;
}

bool KeyValues::CheckAllUsed(std::string& error) const
{
    // The map is sorted, so the key reported is the first alphabetically, not the first on the
    // line.
    for (const auto& [key, used] : m_used)
    {
        if (!used)
        {
            error = "unknown setting '" + key + "'";
            return false;
        }
    }
    return true;
}

} // namespace synth
