// Environment variable references in settings values.
#pragma once

#include <string>
#include <string_view>

// `text` with every reference %NAME%, $NAME, ${NAME} and $(NAME) to a set environment variable
// replaced by its value; references to unset variables are kept as written. NAME is made of
// letters, digits and underscores. A backslash right before % or $ is dropped and that character
// taken literally; any other backslash stays. Bytes that are not UTF-8 pass through unchanged.
// Reports nothing, also for an unclosed ${ or $(.
std::string ExpandEnvironmentVariables(std::string_view text);
