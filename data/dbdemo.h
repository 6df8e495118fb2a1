// The demo state: team sheets as a manager stored them ("team manage"
// records) and the players' statistics records with their injuries and
// suspensions, as a competition in progress keeps them. mkdb writes it
// beside the database images; the tools and tests bind it over a loaded
// database.
#pragma once

#include <cstddef>
#include <cstdint>

// File layout, little-endian: magic "DMST", version, the number of "team
// manage" records, the number of statistics records, then the records of
// both tables in their table order.
enum : uint32_t { DBDEMO_MAGIC = 0x54534D44u, DBDEMO_VERSION = 1 };
enum { DBDEMO_HEADER_SIZE = 16 };

// Bytes the current "team manage" and "player stats" tables take as a demo
// state file.
int DB_demoStateSize();
// Writes them; the size written, 0 when out is too small.
int DB_writeDemoState(uint8_t *out, int capacity);
// Checks a demo state file and, when sound, replaces both tables with its
// records; 0 and a reason in *why (nothing changed) when refused.
int DB_loadDemoState(const uint8_t *data, size_t size, const char **why);
