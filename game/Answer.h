// Reading the typed answer: the digits typed since the last Space, as a number.
#pragma once

#include <string>

// The decimal value of the typed digits: "" gives 0, leading zeros are ignored, and a
// number too large for an int gives the largest int. Characters other than digits end it.
int ParseAnswer(const std::string& typed);
