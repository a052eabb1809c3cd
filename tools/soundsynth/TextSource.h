// Reading the text sources in assets/sound: lines split into words ('#' starts a comment),
// numbers parsed without exceptions, and "key=value" settings with defaults that reject
// keys nobody asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace synth
{

struct SourceLine
{
    int number = 0;
    std::vector<std::string> words;
};

// Reads every non-empty line of `path`. On failure returns false with a message in `error`.
bool ReadSource(const std::string& path, std::vector<SourceLine>& lines, std::string& error);

// Parses the whole of `text` as a finite number.
bool ParseNumber(const std::string& text, double& value);

// "file:line: " for error messages.
std::string Where(const std::string& path, int line);

// The "key=value" words of one line.
class KeyValues
{
public:
    // Takes words[first..]; each must be key=value with a key given once.
    bool Parse(const std::vector<std::string>& words, std::size_t first, std::string& error);
    // The number under `key`, or `fallback` when the key is absent.
    bool Number(const std::string& key, double fallback, double& value, std::string& error);
    // Like Number, and the value must lie within [low, high].
    bool NumberIn(const std::string& key, double fallback, double low, double high, double& value,
                  std::string& error);
    // The text under `key`, or `fallback` when the key is absent.
    std::string Text(const std::string& key, const std::string& fallback);
    // Fails naming the first key that no Number/Text call asked for.
    bool CheckAllUsed(std::string& error) const;

private:
    std::map<std::string, std::string> m_values;
    std::map<std::string, bool> m_used;
};

} // namespace synth
