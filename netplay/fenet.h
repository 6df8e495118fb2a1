// The multiplayer services live in the front end (frontend/fenet.h); this
// name is kept for the code that still includes it here.
#pragma once

#include "frontend/fenet.h"
