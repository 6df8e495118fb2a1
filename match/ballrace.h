// The loose-ball race.
#pragma once

int BALLRACE_update();
