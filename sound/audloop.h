// The loading-screen music loop.
#pragma once

void AUDLOOP_init();
void AUDLOOP_load();
void AUDLOOP_start();
void AUDLOOP_stop();
void AUDLOOP_purge();
