#pragma once

#include <string>

namespace tallimo {

// A number's digits with a blank in front when it is 0 or more, a minus sign when negative.
std::string NumberText(long long value);

}  // namespace tallimo
