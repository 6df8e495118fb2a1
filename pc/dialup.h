// The machine's own network address, for the providers' test of a usable
// network and for showing the player his address.
//
// The address of a dial-up link (a ppp interface) comes first, else the
// first IPv4 address of any other interface outside 127/8 and 0/8, else a
// loopback address. No name is looked up, so nothing stalls on a machine
// without a name service.
#pragma once

enum { DIALUP_ADDRESSTEXT = 64 };

// Automatic dialling is a setting of another system: there is none here (-1).
int DIALUP_autodial(int value);
// No dial-up library to bind: 0.
int DIALUP_bindras();
void DIALUP_unbindras();
// The dotted address text into buffer (64 characters); 1 when one was found.
int DIALUP_localaddress(char *buffer);
// 1 when an address outside 127/8 and 0/8 was found (a loopback address
// counts too while "NET_LOOPBACK_ADDRESS" is set) and a TCP socket can be
// made.
int DIALUP_haveaddress();
