// Placeholder: the linesmen. Not built yet: their listener takes its
// subscriptions and does nothing.
#include "match/rules/linesman.h"

#include "shell/event.h"

#include <initializer_list>

namespace {

void ignore(int, const void *) {}

} // namespace

void LINESMAN_frame() {}

void LINESMAN_subscribe()
{
    for (int id : {75, 77, 76, 0, 8, 4, 20, 67})
        EVENT_subscribe(id, 0, ignore);
}

MotionPose *LINESMAN_getPose(int) { return nullptr; }
MotionState *LINESMAN_getMotion(int) { return nullptr; }
int32_t LINESMAN_getPosX(int) { return 0; }
int32_t LINESMAN_getPosY(int) { return 0; }
int32_t LINESMAN_getPosZ(int) { return 0; }
int LINESMAN_getHeading(int) { return 0; }
void LINESMAN_init() {}
void LINESMAN_purge() {}
void LINESMAN_startMatch() {}
void LINESMAN_startPeriod() {}
