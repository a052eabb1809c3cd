// Reading a run of decimal digits as a number that stops growing at a limit: the part the
// typed answer and the stored score are read by alike. Each keeps its own rule for what
// may stand before the digits (see ParseAnswer and ScoreText::FormatRow).
#pragma once

namespace DecimalDigits
{
// Reads the digits '0' to '9' from `text` on, up to the first other character (a NUL
// included), and returns their value, held at `limit` (not negative) once it passes it.
// `text` is left on the first character after the digits. No digits give 0.
long long Read(const char*& text, long long limit);
} // namespace DecimalDigits
