// Placeholder: stream requests. Not built yet; does nothing.
#include "sound/srm.h"

void SRM_init() {}
void SRM_shutdown() {}
void SRM_update() {}
void SRM_cancelAll() {}
