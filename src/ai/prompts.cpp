/*
 * Builds the one prompt whose text depends on a number, the comparison of a burst; the fixed
 * prompts are constants in the header.
 */
#include "ai/prompts.h"

namespace tessaron::ai {

std::string best_pick_prompt(uint32_t m) {
    // The count appears three times: for m = 4, "Voici 4 photos", "de 1 à 4" and "entre 1 et 4".
    const std::string n = std::to_string(m);
    return "Voici " + n + " photos d'une même rafale, numérotées de 1 à " + n +
           ".\n"
           "Compare-les sur les critères suivants : netteté, exposition, composition, expressions (si portrait), "
           "instants décisifs.\n"
           "Réponds UNIQUEMENT avec ce JSON, sans raisonnement préalable :\n"
           "{\"meilleure\": 0, \"note\": 0, \"raison\": \"\"}\n"
           "- meilleure : numéro de la meilleure photo (entier entre 1 et " +
           n +
           ")\n"
           "- note      : ta note globale de 1 à 5 pour cette photo\n"
           "- raison    : explication courte en français";
}

}  // namespace tessaron::ai
