// Host directory searches behind DosFindFirst and DosFindNext.
#pragma once

// Ends every open search (their directories are closed); for a new start.
void EndSearches();
