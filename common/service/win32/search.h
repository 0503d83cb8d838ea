// Directory searches behind DosFindFirst and DosFindNext.
#pragma once

// Ends every open search; for a new start.
void EndSearches();
