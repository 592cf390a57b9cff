#pragma once
// Removal of degenerate triangles (two corners at the same point) from the single triangles,
// strips and fans of a tessellated face before it is written. A strip or fan cannot lose one
// triangle in its middle, so it is cut into pieces around its degenerate triangles, and pieces
// too short to hold a triangle are dropped.
//
// Indices are offsets: the position of a point's x value in a flat array of three values per
// point. They come back unchanged (nothing is renumbered). Two corners x and y coincide when
// mergeMap[x / 3] == mergeMap[y / 3] (the map gives each point number its representative, so
// that points the caller merged count as one), or, without a map, when x == y.
//
// Each function sets the count of what it keeps. When it keeps anything it hands back new arrays
// that the caller owns and releases with delete[]; when it keeps nothing the count is 0 and the
// array references are left as they were. Negative counts and null arrays count as nothing.
#include "QORHResult.h"

// triangles: 3 * nbTriangles offsets; outTriangles: 3 * outCount.
QOR_EXPORT void CleanSingleTriangleData(int nbTriangles, int* triangles, int* outCount, int** outTriangles,
                                        int* mergeMap);
// Strip s holds stripLengths[s] consecutive entries of stripIndices. outIndices holds the kept
// pieces one after the other, outLengths their lengths.
QOR_EXPORT void CleanStripTriangleData(int nbStrips, int* stripIndices, int* stripLengths, int* outCount,
                                       int** outIndices, int** outLengths, int* mergeMap);
// The same for fans; every piece of a fan keeps the fan's centre first.
QOR_EXPORT void CleanFanTriangleData(int nbFans, int* fanIndices, int* fanLengths, int* outCount, int** outIndices,
                                     int** outLengths, int* mergeMap);
