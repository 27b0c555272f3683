/*
 * Holds the French instructions for a single photo as compile-time constants and declares the
 * builder of the burst prompt. The prompts that want JSON show the object with zeros or sample
 * texts first, then state the range of its numbers.
 */
#pragma once
// The prompts sent to the model, byte for byte: lines joined with one line feed, none at the end.
// The models were tuned against these exact texts; changing a space changes the answers.
#include <cstdint>
#include <string>

namespace tessaron::ai {

// The one prompt here that asks for plain text instead of JSON. Adjacent literals are joined with
// nothing between them, so the space that ends a source line is part of the sentence.
inline constexpr const char* PROMPT_DESCRIBE =
    "Décris cette photo en 2 à 3 phrases concises en français. Identifie le sujet principal, l'ambiance, et les "
    "éléments visuels marquants. Réponds directement et immédiatement, sans raisonnement préalable, uniquement avec "
    "la description.";

// The zeros are placeholders: 0 lies outside the 1 to 5 range asked for, so it is not a valid
// note.
inline constexpr const char* PROMPT_RATE =
    "Note cette photo de 1 à 5 étoiles selon deux critères en français.\n"
    "Réponds UNIQUEMENT avec ce JSON (valeurs entières 1-5), sans raisonnement préalable :\n"
    "{\"artistique\": 0, \"technique\": 0, \"global\": 0, \"commentaire\": \"\"}\n"
    "- artistique : composition, originalité, impact émotionnel\n"
    "- technique  : netteté, exposition, bruit, balance des blancs\n"
    "- global     : note d'ensemble\n"
    "- commentaire: phrase courte en français justifiant la note";

// Exposure2012 is the only decimal key, with its own range of -1.0 to +1.0. Here 0 is within every
// range and can be a real answer.
inline constexpr const char* PROMPT_CORRECTIONS =
    "Analyse cette photo et propose des corrections de développement photographique.\n"
    "Réponds UNIQUEMENT avec ce JSON (Exposure2012 entre -1.0 et +1.0, les autres entre -100 et +100), sans "
    "raisonnement préalable :\n"
    "{\"Exposure2012\":0.0,\"Contrast2012\":0,\"Highlights2012\":0,\"Shadows2012\":0,\"Whites2012\":0,"
    "\"Blacks2012\":0,\"Clarity2012\":0,\"Texture2012\":0,\"Dehaze\":0,\"Vibrance\":0,\"Saturation\":0,"
    "\"Temperature\":0,\"Tint\":0}\n"
    "Propose des valeurs qui améliorent naturellement la photo.";

// Description, notes and corrections in one request. Its note and correction keys are spelled as
// in PROMPT_RATE and PROMPT_CORRECTIONS, so a key renamed in one place has to be renamed in the
// other to keep them alike.
inline constexpr const char* PROMPT_ALL =
    "Analyse cette photo et réponds UNIQUEMENT avec ce JSON (en français pour les textes), sans raisonnement "
    "préalable :\n"
    "{\n"
    "\"description\": \"2 à 3 phrases décrivant le sujet, l'ambiance et les éléments visuels\",\n"
    "\"artistique\": 0,\n"
    "\"technique\": 0,\n"
    "\"global\": 0,\n"
    "\"commentaire\": \"phrase courte justifiant la note\",\n"
    "\"Exposure2012\": 0.0,\n"
    "\"Contrast2012\": 0,\n"
    "\"Highlights2012\": 0,\n"
    "\"Shadows2012\": 0,\n"
    "\"Whites2012\": 0,\n"
    "\"Blacks2012\": 0,\n"
    "\"Clarity2012\": 0,\n"
    "\"Texture2012\": 0,\n"
    "\"Dehaze\": 0,\n"
    "\"Vibrance\": 0,\n"
    "\"Saturation\": 0,\n"
    "\"Temperature\": 0,\n"
    "\"Tint\": 0\n"
    "}\n"
    "Règles : notes artistique/technique/global de 1 à 5 ; Exposure2012 entre -1.0 et +1.0 ; autres corrections "
    "entre -100 et +100.";

// The burst prompt for m photos, numbered 1 to m.
std::string best_pick_prompt(uint32_t m);

}  // namespace tessaron::ai
