// What the pause pages' modules share: object lookups that tolerate an
// absent id, the match facts the pages read, and the requests they make.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"

struct FEScreen;

namespace pmenu {

// The layout's notification of an activated button (p1 the button).
constexpr int MSG_COMMAND = 31;
// The list and scroll-bar notifications the score pages take.
constexpr int MSG_SLIDER = 22;
constexpr int MSG_LIST_QUERY_A = 1304;
constexpr int MSG_LIST_QUERY_B = 1305;

FEObject *find(FEScreen *screen, const char *id);
bool is(const FEObject *object, const char *id);
void setText(FEScreen *screen, const char *id, const char16_t *text);
void show(FEScreen *screen, const char *id, bool shown);
void enable(FEScreen *screen, const char *id, bool enabled);
bool named(const FEScreen *screen, const char *name);

int gameMode();
int modeClass();
bool networkGame();
// Play states at which the statistics pages lead to the pause page.
bool breakState(int playState);
bool matchOver();

void requestPage(int page, int value);
void setExitCode(int code);

} // namespace pmenu
