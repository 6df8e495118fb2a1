// Language text and database start-up.
#pragma once

void TEXT_init(int language);
void TEXT_shutdown();
void TEXT_refreshFonts();
void TEXT_loadStartupData();
void TEXT_loadDatabaseImages();
void TEXT_freeDatabaseImages();
// Three-letter code of language 0..13 ("eng" for the debug language).
const char *TEXT_getLanguageCode(int index);
