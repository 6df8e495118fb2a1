// The front end's multiplayer service.
#pragma once

int FENET_service(int op, void *buffer, int argument);
