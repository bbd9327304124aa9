// The whole utility library: math, and texture creation and loading.
#pragma once
#include "platform/d3dx/d3dx8math.h"
#include "platform/d3dx/d3dx8tex.h"
