// The collision index: every instance's box filed in a uniform grid of cells, so that a search
// for instances meeting an area looks at the few instances near it instead of a whole list.
// Instances join when made and leave when deleted; a box that may have changed (MarkBoxDirty)
// marks its entry stale, and stale entries are brought up to date by the next search. The index
// only finds candidates: which of them counts, and in what order, is the searcher's rule.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

void CollisionIndex_Add(CInstance *instance);
void CollisionIndex_Remove(CInstance *instance);
void CollisionIndex_Touch(CInstance *instance); // its box may have changed

// Every indexed instance whose box may meet the area (corners in any order), each once, in no
// particular order; the stale boxes are computed again first. Never misses an instance whose
// box meets the area; may add a few whose box does not.
void CollisionIndex_Candidates(float x1, float y1, float x2, float y2, std::vector<CInstance *> &out);
int32_t CollisionIndex_Count(); // indexed instances
