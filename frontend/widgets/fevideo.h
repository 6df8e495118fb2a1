// Video widget: starts and stops a front-end video in its box (type 18).
#pragma once

void FEOBJ_videoRegister();
