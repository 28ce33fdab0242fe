// TEMPORARY (lead: delete at merge): the coverage grid belongs to the silhouette checks of the
// playing-states branch; the silhouette pass reads it. Defined here only until that branch is in.
#include "game/u_MainGame.h"

bool CoverageGrid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1] = {};
