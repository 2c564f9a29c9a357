#pragma once

namespace quill {

// Loads the catalogue of the start-up language from the resources (":/i18n/quillstead_<code>.qm")
// and hands the engines' texts to it through the translation hook. Call once, after the application object
// exists and before any worker thread starts.
void installTranslations();

// Takes the hook away again; call after every worker thread has ended.
void removeTranslations();

} // namespace quill
