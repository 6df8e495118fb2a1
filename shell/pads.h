// Controls service: devices, input modes, controller records, key and
// button maps.
#pragma once

// Gives the key pair whose function is the given logical-button bit the key
// (a scan code; 0 the built-in key, -1 none). Any other pair holding the same
// non-zero key loses it. The pairs are mirrored into the current settings
// record and its key block is marked set.
void PADS_setKey(int key, int function);


int PADS_service(int op, void *buffer, int argument);
int PADS_claimLocal(int side, int controller);
int PADS_readTypedKey();
// Turns the merged controller records into pad commands of the AI command
// stream (once per playing simulation step).
void PADS_sendPadStates();
