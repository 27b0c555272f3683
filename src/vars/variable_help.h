#pragma once
// The help list the dialogs show under "Variables disponibles": the seventeen variables in order,
// each with its French explanation. Returned as data; the application draws it.
#include <span>
#include <string_view>

namespace tessaron {

inline constexpr std::string_view VARIABLES_HELP_TITLE = "Variables disponibles";

struct VariableHelp {
    std::string_view variable;  // "{filename}"
    std::string_view text;      // "nom d'origine sans extension"
};

std::span<const VariableHelp> variable_help();

}  // namespace tessaron
