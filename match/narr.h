// The match narrative tracker.
#pragma once

void NARR_frame();
