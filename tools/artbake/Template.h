// SVG templates: placeholders between '@' signs that artbake fills in for every frame, so
// that one drawing can hold all frames of an animation or all states of a sprite.
#pragma once

#include <string>

// Placeholders (F is the frame index, N the frame count):
//   @F@                    the frame index
//   @WAVE:amp:harm:phase@  amp * sin(2*pi*(harm*F/N + phase)), a smooth cycle over the frames
//   @ON:list@              "inline" if F is in list (e.g. "0,2-4"), else "none"; for display=""
//   @PICK:a|b|c@           the F-th choice (the last one for larger F)
//   @INC:file.svg@         the named file from the source folder, expanded for this frame
//   @INC:file.svg:k@       the same, expanded as frame k
// Any other '@' is kept as it is. Returns false with a message in `error` on a malformed
// placeholder, a missing include or include recursion deeper than 8.
bool ExpandTemplate(const std::string& text, const std::string& sourceDir, int frame,
                    int frameCount, std::string& result, std::string& error, int depth = 0);

// Reads a whole file; false if it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text);
