// The web-page launcher: opens an address in the user's browser.
//
// Only "http://" and "https://" addresses of printable characters, shorter
// than 256 bytes, are opened. The opener is started directly with the
// argument vector {opener, address}, never through a shell, and reaped when
// it ends. The opener is "xdg-open", or the setting "BROWSER_OPENER" when it
// is set; without a display ($DISPLAY or $WAYLAND_DISPLAY) and without the
// setting nothing is started.
#pragma once

enum { BROWSER_ADDRESS_MAX = 255 };

// 1 when the opener was started for the address, else 0.
int BROWSER_open(const char *address);
// 1 when the address is one the launcher opens.
int BROWSER_isOpenable(const char *address);
