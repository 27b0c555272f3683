/*
 * Keeps the variables' help as a constant table and lends it out as a view, without copying.
 */
#include "vars/variable_help.h"

namespace tessaron {

namespace {

// The names have to match those resolve() knows in template.cpp: one listed only here would be
// left in braces when expanded.
constexpr VariableHelp HELP[] = {
    {"{filename}", "nom d'origine sans extension"},
    {"{ext}", "extension d'origine (minuscules)"},
    {"{seq}", "numéro de séquence — {seq:4} = complété à 4 chiffres"},
    {"{date}", "date de prise de vue AAAAMMJJ"},
    {"{time}", "heure de prise de vue HHMMSS"},
    {"{year}", "année AAAA"},
    {"{month}", "mois MM"},
    {"{day}", "jour JJ"},
    {"{iso}", "sensibilité ISO"},
    {"{fnum}", "ouverture (ex. 2.8)"},
    {"{shutter}", "vitesse (ex. 1-250)"},
    {"{focal}", "focale en mm"},
    {"{camera}", "boîtier"},
    {"{lens}", "objectif"},
    {"{stars}", "note 0-5"},
    {"{width}", "largeur px"},
    {"{height}", "hauteur px"},
};

}  // namespace

// The table lives as long as the program, so the span stays valid, and its length follows the
// array.
std::span<const VariableHelp> variable_help() { return HELP; }

}  // namespace tessaron
