// The customisation's team being edited.
#pragma once

// Forgets the team chosen for editing.
void CUSTEDIT_clearTeamSelection();
