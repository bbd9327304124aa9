// What y3d-dump prints: a scene file's chunk tree, then the scene as the reader made it.
#pragma once
#include <cstdio>
#include <vector>

#include "scene/y3d_reader.h"

void printChunkTree(std::FILE* out, const std::vector<Y3dChunkInfo>& chunks);
void printScene(std::FILE* out, const Y3dScene& scene);
