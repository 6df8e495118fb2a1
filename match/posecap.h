// Pose capture between simulation steps.
#pragma once

void POSECAP_init();
