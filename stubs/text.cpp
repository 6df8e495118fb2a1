// Placeholder: language text and database start-up. Not built yet; does nothing.
#include "data/text.h"

void TEXT_init(int) {}
void TEXT_shutdown() {}
void TEXT_refreshFonts() {}
void TEXT_loadStartupData() {}
void TEXT_loadDatabaseImages() {}
void TEXT_freeDatabaseImages() {}
const char *TEXT_getLanguageCode(int) { return "eng"; }
