// Stream requests.
#pragma once

void SRM_init();
void SRM_shutdown();
void SRM_update();
// Cancels every stream request.
void SRM_cancelAll();
